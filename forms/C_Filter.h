#pragma once

#include "ui/Form.h"

#include <QVBoxLayout>

class QFrame;

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

/// The OK/Cancel dialog with Enter as Tab. Both buttons close it, so a modal run ends with
/// Cancel: derived dialogs record the user's choice in fields of their own before closing.
class TFilter : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TFilter(QObject *owner = nullptr);

    QFrame *Panel_ToolBar;              // owned (child)
    QWidget *ToolBar1;                  // owned (child)
    QVBoxLayout *Cliente;               // owned (child layout)
    erp::forms::SpeedButton *B_OK;      // owned (child)
    erp::forms::SpeedButton *B_Cancela; // owned (child)

    void B_OKClick();
    void B_CancelaClick();
    /// Enter handling, variant A.
    void FormKeyPress(QChar &Key);
};
