#pragma once

#include "forms/C_Form5.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QProgressBar;
class QTextEdit;
class QWidget;
class TF_SEFAZ;

/// The registry check of a load's customers before it goes to dispatch: each customer whose order
/// category asks for it is looked up, the result stored as an occurrence, a customer found not
/// active is blocked, and each order gets its registry letter. The load windows read the public
/// fields afterwards.
class TF_ExpedicaoNovoConsultaClienteSefaz : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ExpedicaoNovoConsultaClienteSefaz(QObject *owner = nullptr);
    ~TF_ExpedicaoNovoConsultaClienteSefaz() override;

    QWidget *pnlTop;                      // owned (child)
    QLabel *lblConsultandoRomaneio;       // owned (child)
    QProgressBar *barraProgressoConsulta; // owned (child)
    QWidget *pnlCenter;                   // owned (child)
    QTextEdit *redtResultado;             // owned (child)
    TF_SEFAZ *SEFAZ = nullptr;            // owned: all lookups of the check go through it

    /// At least one customer of the load is blocked (already, or by this check).
    bool bloqueado = false;
    double romaneioConsulta = 0;
    /// Rows whose customer could not be consulted.
    double qtdeNaoConsultado = 0;
    /// Codes of the blocked customers, in table order, separated by a carriage return.
    QString sMsg;

    /// Checks the load when one of its orders' categories asks for it (showing the window
    /// modally); otherwise reports nothing blocked and nothing unconsulted.
    void gerenciaConsultaClienteSefaz(double romaneio);
    /// The session user's right to release a load with unconsulted customers, confirmed by a
    /// login; true only when it was confirmed. A user without the right gets a warning and the
    /// silent abort.
    bool validarPedidosSemConsulta();
    /// Runs the check of `romaneioConsulta`.
    void executaConsultaSefaz();

    void FormShow();
    void FormActivate();
    void FormCloseQuery(bool &CanClose);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ConsultaRomaneio(double romaneio);
    bool RomaneioExigeConsulta(double romaneio);
    QString SituacaoBloqueioCliente(double cliente);
    void GravaOcorrenciaCliente(double cliente,
                                const QString &historico,
                                const QString &tipoConsulta,
                                const QString &xml,
                                const QString &cgc);
    void BloqueiaClienteSefaz(double cliente);
    void AtualizaSituacaoSefazPedido(const QString &situacao, int tipoConsulta, double pedido);
    void AdicionaLinhaResultado(const QString &texto, const QColor &cor, QFont::Weight estilo);
    void LimpaResultado();

    bool m_ativado = false;
    bool m_executando = false;
};

/// Lives while a load window sends one load.
extern TF_ExpedicaoNovoConsultaClienteSefaz *F_ExpedicaoNovoConsultaClienteSefaz;
