#pragma once

#include "forms/C_EntryGrid5.h"

class QComboBox;
class QFrame;
class QLabel;

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// The layout of the price-release list "Liberação de Preço": the company selector, the grid of
/// releases and the bottom panel with the spreadsheet button.
class TCF_LiberacaoPreco : public TF_EntryGrid5
{
    Q_OBJECT
public:
    explicit TCF_LiberacaoPreco(QObject *owner = nullptr);

    QFrame *Panel1;                        // owned (child): the company row
    QLabel *Label1;                        // "Empresa"
    QComboBox *DBLookupComboBox1;          // the companies of `Q_Empresa`
    erp::ui::Grid *DBGrid1;                // owned (child)
    QFrame *Panel2;                        // owned (child): the bottom panel
    erp::forms::SpeedButton *SpeedButton1; // "Planilha de Liberação"
};
