#pragma once

#include "forms/C_Form5.h"

class QFrame;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// "Produtos Padrão": the products the release spreadsheet always lists, one list for the whole
/// database.
class TF_LiberacaoPrecoProdutoPadrao : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_LiberacaoPrecoProdutoPadrao(QObject *owner = nullptr);

    QFrame *PanelBotoes;                 // owned (child): the side bar
    erp::forms::SpeedButton *B_Adiciona; // owned (child)
    erp::forms::SpeedButton *B_Exclui;   // owned (child)
    erp::ui::Grid *cxGridProdutos;       // owned (child)
    erp::db::Query *Q_ProdutosPadrao;    // owned (child)

    void FormShow();
    /// Adds a product chosen among those not listed; one already listed stays once.
    void B_AdicionaClick();
    /// Removes the current product from the list (its releases stay).
    void B_ExcluiClick();
};
