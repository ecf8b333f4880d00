#pragma once

#include "forms/C_DetailGrid5.h"

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

/// "Detalhes Solicitação de Limite de Crédito": one credit-limit request of the request list's
/// `MainTable` (never owned) with the customer's credit situation. An approved request is shown
/// read-only.
class TF_Solicita_Alteracao_Limite_Credito_Detalhe : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_Solicita_Alteracao_Limite_Credito_Detalhe(QObject *owner = nullptr);
    ~TF_Solicita_Alteracao_Limite_Credito_Detalhe() override;

    QLineEdit *DBE_Codigo; ///< CODIGO_CLIENTE
    QToolButton *B_ProcuraCliente;
    QLabel *lblCGC;
    QLineEdit *DBE_CGC; ///< CGC, read-only, masked by the person type
    QLabel *lblRazaoSocial;
    QLineEdit *DBE_RazaoSocial;
    QLineEdit *DBE_NomeFantasia;
    QLineEdit *DBE_ValorSolicitado; ///< VALOR_SOLICITADO
    QPlainTextEdit *DBM_Motivo;     ///< MOTIVO, at most 128 characters
    QGroupBox *gbSituacaoCliente;   ///< "Situação do Cliente"
    QLabel *lblRede;                ///< the "Rede" column's title
    QLabel *lblSaldoC, *lblDebitoC, *lblLimiteCreditoC, *lblToleranciaC, *lblLimitePedidoC,
        *lblPendentesC;
    QLabel *lblSaldoR, *lblDebitoR, *lblLimiteCreditoR, *lblToleranciaR, *lblLimitePedidoR,
        *lblPendentesR;
    QLabel *lblDescricaoSituacao;
    QGroupBox *gbEstaSolicitacao; ///< "Esta Solicitação"
    QLabel *lblSituacao;
    QLabel *lblSolicitadoPor;
    QLabel *lblDataSolicitacao;
    QLabel *lblAprovadoPor;
    QLabel *lblOrigem;
    erp::db::Query *Q_Situacao_Cliente; // owned (child)
    erp::db::Query *Q_Cliente;          // owned (child)

    /// Starts a new request of the list's `MainTable` for the customer, with the origin, and
    /// shows the window modally.
    void DadosCliente(double ACodigoCliente, const QString &AOrigem);
    void FormShow();
    void FormClose(erp::ui::CloseAction &Action);
    void B_ProcuraClienteClick();
    void DBE_CodigoExit();
    void B_GravaClick();
    void Q_Situacao_ClienteAfterOpen();
    /// Shows the requested value with its mask.
    void ConfiguraMascaraValorSolicitado();
    /// Refuses a request without a value above zero or without a known customer (warning, focus
    /// on the edit, silent abort). Runs whenever the row is posted.
    void ValidaCampos();

private:
    void ExibeDadosRede();
    void ConfiguraTipoPessoa(const QString &TipoPessoa);
    /// Fills the window's texts from the row.
    void mostraCampos();
    /// Writes the typed customer, value and reason into the row.
    void poeCampos();
    void abreSituacaoCliente();
    void habilitaEdicao(bool habilita);

    struct Pedido
    {
        double cliente;
        QString origem;
    };
    std::optional<Pedido> m_novo; ///< the request DadosCliente starts, filled as the window shows
    bool m_mostrando = false;
};

extern TF_Solicita_Alteracao_Limite_Credito_Detalhe *F_Solicita_Alteracao_Limite_Credito_Detalhe;
