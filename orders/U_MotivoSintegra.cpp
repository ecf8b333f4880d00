/*
 * Builds a dialog that asks for a reason text, with one button to confirm and one to cancel, and
 * decides whether it may close. Both buttons go through close(), and FormClose tells them apart by
 * the ok flag: it refuses the close only when ok is set and the memo is empty. The caller can read
 * the outcome from ok and the text from Memo1.
 */
#include "orders/U_MotivoSintegra.h"

#include "forms/BaseForms.h"
#include "ui/Dialogs.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TF_MotivoSintegra *F_MotivoSintegra = nullptr;

TF_MotivoSintegra::TF_MotivoSintegra(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_MotivoSintegra"));
    setCaption(QStringLiteral("Motivo para Liberação do Pedido"));
    B_Sair->setText(QStringLiteral("&Ok"));
    B_Sair->setToolTip(QStringLiteral("Ok e Fechar a tela"));
    SpeedButton1 = new erp::forms::SpeedButton(ToolBar1,
                                               QStringLiteral("SpeedButton1"),
                                               QStringLiteral("&Cancelar"),
                                               QStringLiteral("Cancelar"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Cliente->addWidget(Memo1);

    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
    B_Sair->OnClick = [this] { B_SairClick(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
}

void TF_MotivoSintegra::FormShow()
{
    TF_Single_Form5::FormShow();
    // Clears the answer of an earlier showing, so a close without B_Sair counts as cancelled.
    ok = false;
}

void TF_MotivoSintegra::FormClose(erp::ui::CloseAction &Action)
{
    if (ok && Memo1->toPlainText().isEmpty()) {
        erp::ui::messageDlg(QStringLiteral("Informe um Motivo!"),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
        // Undone after a refusal, otherwise a cancel that follows would still count as a
        // confirmation and be refused too.
        ok = false;
        Action = erp::ui::CloseAction::None;
    }
}

void TF_MotivoSintegra::B_SairClick()
{
    // The close is checked with the confirmation set, so an empty reason keeps the dialog open.
    ok = true;
    close();
}

void TF_MotivoSintegra::SpeedButton1Click()
{
    close();
}
