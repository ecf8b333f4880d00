#pragma once

#include "forms/C_EntryGrid5.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace erp::ui {
struct CellStyle;
} // namespace erp::ui

class TF_Solicita_Alteracao_Limite_Credito_Detalhe;

/// "Solicitação de Limite de Crédito": the credit-limit requests of a period and a customer, with
/// new, change and delete through the request editor. The order window creates it without showing
/// it, as the holder of the request row its editor works on; shown, it closes itself when the
/// company does not use credit analysis or the user may not request credit.
///
/// Its creation creates the editor into F_Solicita_Alteracao_Limite_Credito_Detalhe; the editor
/// works on this window's `MainTable`, so it is freed with this window and both globals cleared.
class TF_Solicita_Alteracao_Limite_Credito : public TF_EntryGrid5
{
    Q_OBJECT
public:
    explicit TF_Solicita_Alteracao_Limite_Credito(QObject *owner = nullptr);
    ~TF_Solicita_Alteracao_Limite_Credito() override;

    QDateEdit *edtDataInicial;
    QDateEdit *edtDataFinal;
    QLineEdit *edtCliente; ///< customer code; 0 or empty: every customer
    QToolButton *B_ClienteSolicitaLimite;
    QLabel *lblCliente; ///< the filter customer's name, "< Todos >" for all
    erp::ui::Grid *gridManutencaoCredito;
    /// The grid's banded view (the grid itself: one view per grid here).
    erp::ui::Grid *gridManutencaoCreditoDBBandedTableView1;
    erp::forms::MenuItem *Localiza1; ///< "&Localiza", F9
    erp::db::Query *Q_ValidaUsuario;
    erp::db::Query *Q_Cliente;

    void FormCreate();
    void FormShow();
    void FormClose(erp::ui::CloseAction &Action);
    /// Fills a new request: key, server time, database user, pending, manual origin.
    void MainTableAfterInsert();
    void MainTableAfterOpen();
    void B_NovoClick();
    void B_AlteraClick();
    void B_ExcluiClick();
    void B_LocalizaClick();
    void Localiza1Click();
    void B_PrintClick();
    void B_ClienteSolicitaLimiteClick();
    /// Shows the filter customer's name; an unknown code is refused (warning, edit cleared, focus
    /// kept).
    void edtClienteExit();
    void edtClienteKeyDown(int &Key);
    void gridManutencaoCreditoDBBandedTableView1CustomDrawCell(int row,
                                                               erp::ui::GridColumn *column,
                                                               erp::ui::CellStyle &style);
    void gridManutencaoCreditoDBBandedTableView1CellDblClick();

    /// Reopens `MainTable` for the period and the filter customer.
    void AbreSolicitacoes();
    /// The filter customer's code (0 when empty or not a number).
    double CodigoClienteFiltro() const;

private:
    void ValidaPermissaoSolicitacao();

    TF_Solicita_Alteracao_Limite_Credito_Detalhe *m_detalhe = nullptr; // owned
};

extern TF_Solicita_Alteracao_Limite_Credito *F_Solicita_Alteracao_Limite_Credito;
