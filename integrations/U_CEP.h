#pragma once

#include "ui/Form.h"

#include <QString>

class QLineEdit;
class QSpinBox;

namespace erp::db {
class Query;
} // namespace erp::db
namespace erp::forms {
class MenuItem;
class SpeedButton;
} // namespace erp::forms
namespace erp::ui {
class Grid;
} // namespace erp::ui

/// The address of one postal code.
struct TDadosCEP
{
    double IDCidade = 0;     ///< key of the city row
    QString CodigoMunicipio; ///< IBGE municipality code
    QString CEP;             ///< NNNNN-NNN
    QString Endereco;
    QString UF;
    QString Municipio;
    QString Bairro;
};

/// Looks postal codes up in the ERP's postal-code service and completes the city and postal-code
/// tables with what it finds; the window searches by address parts.
class TF_CEP : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TF_CEP(QObject *owner = nullptr);
    ~TF_CEP() override;

    QLineEdit *edtMunic;                 // owned (child)
    QLineEdit *edtUf;                    // owned (child)
    QLineEdit *edtEnd;                   // owned (child)
    QLineEdit *edtBairro;                // owned (child)
    QSpinBox *spnLimite;                 // owned (child)
    erp::ui::Grid *cxGrid1;              // owned (child)
    erp::db::Query *CDS;                 // owned (child): the search's rows, kept in memory
    erp::forms::SpeedButton *B_OK;       // owned (child)
    erp::forms::SpeedButton *B_Cancela;  // owned (child)
    erp::forms::SpeedButton *B_Localiza; // owned (child)
    erp::forms::MenuItem *Localizar1;    // owned (child)
    erp::forms::MenuItem *OK1;           // owned (child)
    erp::forms::MenuItem *Cancela1;      // owned (child)

    /// The last address found.
    TDadosCEP Dados;

    /// 0 found (`Dados` filled, the tables completed), -1 not found or not in the form
    /// NNNNN-NNN (nothing asked), 9 any failure. Never raises.
    int Consulta(const QString &pCEP);
    /// Shows the search window; OK gives `Consulta` of the chosen row, any other close -2.
    int Pesquisa();
    void Inicializa();
    /// Completes the city and postal-code tables from `Dados`, in one transaction.
    void SincronizaTabelas();

    void B_LocalizaClick();
    void B_OKClick();
    void B_CancelaClick();
};

/// The access key of the postal-code service: upper-case hex MD5 of the installation's prefix,
/// `Texto`, the service code and the suffix ("cep/prefixo_hash", "cep/codigo_servico",
/// "cep/sufixo_hash").
QString GeraHashAcesso(const QString &Texto);
/// The database name (upper case) and the digits of the session company's CNPJ; empty without
/// the company row.
QString BancoCNPJEmpresa();
/// "SR:<server> CL:<client> DB:<database> U:<OS user> UC:<session user>".
QString InformacaoSessao();
