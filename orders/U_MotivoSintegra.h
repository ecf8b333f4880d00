#pragma once

#include "forms/C_Form5.h"

class QPlainTextEdit;

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

/// The reason the user gives for releasing an order whose customer the registry could not tell.
class TF_MotivoSintegra : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_MotivoSintegra(QObject *owner = nullptr);

    erp::forms::SpeedButton *SpeedButton1; // owned (child): "&Cancelar"
    QPlainTextEdit *Memo1;                 // owned (child)

    /// The user confirmed with a reason.
    bool ok = false;

    void FormShow();
    void FormClose(erp::ui::CloseAction &Action);
    void B_SairClick();
    void SpeedButton1Click();
};

extern TF_MotivoSintegra *F_MotivoSintegra;
