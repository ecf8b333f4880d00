#pragma once

#include "forms/C_Global_Form5.h"

class QMenu;

namespace erp::forms {
class MenuItem;
class SpeedButton;
} // namespace erp::forms

/// The single window: a close button, Esc to close, key preview with Enter as Tab.
class TF_Single_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QObject *owner = nullptr);

    erp::forms::SpeedButton *B_Sair; // owned (child)
    QMenu *PopupMenu3;               // owned (child)
    erp::forms::MenuItem *Sair1;     // owned (child)

    /// Lets pending window messages run.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    /// Enter handling, variant A.
    void FormKeyPress(QChar &Key);
    void B_SairClick();
    /// Clicks `B_Sair`, whatever its state.
    void Sair1Click();
};
