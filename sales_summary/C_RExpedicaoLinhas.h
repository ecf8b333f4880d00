#pragma once

#include "forms/C_Form5.h"

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// A list of product lines to pick several from: the grid with multi-row selection over `Q_Linha`
/// and the toolbar buttons "Selecionar &Tudo" and "&Ok" beside "&Sair".
class TCF_RExpedicaoLinhas : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TCF_RExpedicaoLinhas(QObject *owner = nullptr);

    erp::forms::SpeedButton *SpeedButton1; // owned (child): "Selecionar &Tudo"
    erp::forms::SpeedButton *SpeedButton2; // owned (child): "&Ok"
    /// The product lines; its text ends with the sort markers, so a title click can reorder it.
    erp::db::Query *Q_Linha; // owned (child)
    erp::ui::Grid *DBGrid1;  // owned (child): "Código Linha", "Descrição", "Sigla"
};
