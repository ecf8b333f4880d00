#pragma once

#include "ui/Form.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TF_CEP;

/// The kind of document looked up; only tdCNPJ is ever set.
enum TTipoDocumentoConsulta { tdCNPJ, tdIE, tdCPF };

/// One registry reply, read into text fields.
struct TXMLCadastro
{
    QString XML;              ///< the whole reply text (fresh or from the cache)
    QString SituacaoRetorno;  ///< cStat; empty when no status was obtained
    QString MotivoRetorno;    ///< xMotivo, or the error text
    QString SituacaoCadastro; ///< cSit of the chosen block ("1" = active)
    QString Nome;
    QString Fantasia;
    QString CNPJ;
    QString IE;
    QString Endereco;
    QString Numero;
    QString Bairro;
    QString Cidade;
    QString CEP;
    QString UF;
    QString RegimeApuracao;
    QString CNAE;
};

/// Asks the state taxpayer registry, through the company's e-document manager, whether a CNPJ is
/// an active taxpayer in a unit; replies are kept one day in NUVRA.CACHE_CADASTRO. Used headless
/// (`ConsultaCNPJ`) or as a dialog (`ConsultaNovoCNPJ`).
class TF_SEFAZ : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TF_SEFAZ(QObject *owner = nullptr);
    ~TF_SEFAZ() override;

    QComboBox *cmbUF;          // owned (child)
    QLabel *LTipoDocumento;    // owned (child)
    QLineEdit *edDocumento;    // owned (child)
    QLabel *LProgresso;        // owned (child)
    QPushButton *cxButton1;    // owned (child)
    QWidget *Panel1;           // owned (child)
    QLabel *L_nome;            // owned (child)
    QRadioButton *R_endereco1; // owned (child)
    QRadioButton *R_endereco2; // owned (child)
    QLabel *L_cep;             // owned (child)
    QPushButton *b_confirmar;  // owned (child)

    double _CodigoEmpresa = 0;
    TTipoDocumentoConsulta _TipoDocumento = tdCNPJ;
    QString _Documento;
    int _Resultado = -1;
    TF_CEP *_F_CEP = nullptr; // owned: created by FormCreate, freed with this form
    int v_Height = 0;
    /// The last lookup's reply.
    TXMLCadastro XMLCadastro;

    /// Read time-out of the manager's request, in milliseconds.
    long IdHTTP1ReadTimeout = 12000;

    /// Looks the CNPJ up in the registry of the unit for the session's company: 0 active, 1
    /// registered but not active, -1 another registry answer, 9 no registry status obtained
    /// (missing settings, no connection, an error reply). Only reading the customer's stored
    /// registration of a multi-block reply can raise.
    int ConsultaCNPJ(double CodigoEmpresa, const QString &CNPJ, const QString &UF);
    /// The dialog mode: shows the form modally for the document and returns `_Resultado`.
    int ConsultaNovoCNPJ(double CodigoEmpresa, const QString &CNPJ);
    /// Empties `XMLCadastro`; `_Resultado` := -1.
    void Inicializa(double CodigoEmpresa);
    QString NomeDocumento() const;

    /// True when sSubString occurs in sString (case-sensitive).
    static bool FindString(const QString &sSubString, const QString &sString);
    /// The text between the first "<tag>" and the first "</tag>"; empty unless both occur. A
    /// plain text search: tags with attributes or prefixes are not seen.
    static QString GetValueTag(const QString &sTag, const QString &sXML);

    void FormCreate();
    void FormShow();
    void FormKeyPress(QChar &Key);
    void cxButton1Click();
    void b_confirmarClick();

private:
    void ConsultaCadastroEdoc(const QString &CNPJ, const QString &UF, TXMLCadastro &Cadastro);
    void Progresso(const QString &texto);
    void MostraEndereco(const TXMLCadastro &Cadastro);
};

/// The order list's lookup instance, created hidden at its set-up and freed at its tear-down.
extern TF_SEFAZ *F_SEFAZ;
