#pragma once

#include "forms/C_Form5.h"

class QFrame;
class QPrintDialog;

namespace erp::ui {
class GridColumn;
} // namespace erp::ui

/// The consult window: search, detail, print and chart buttons and the title-click sort.
class TF_Consult_Form5 : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QObject *owner = nullptr);

    QFrame *ToolButton1;                 // owned (child)
    erp::forms::SpeedButton *B_Localiza; // owned (child)
    erp::forms::SpeedButton *b_detalhe;  // owned (child)
    erp::forms::SpeedButton *b_imprime;  // owned (child)
    erp::forms::SpeedButton *b_grafico;  // owned (child)

    /// The print dialog, made on first use.
    QPrintDialog *PrintDialog1();

    /// Clears the active control so that a pending edit posts its value (its exit check runs);
    /// the derived search runs after it.
    void B_LocalizaClick();
    /// Title-click sort of the column's dataset by the column's field.
    void CliqueTitulo(erp::ui::GridColumn *Column);

private:
    QPrintDialog *m_printDialog = nullptr; // owned (child)
};
