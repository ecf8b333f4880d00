/*
 * Adds a bold navy close button and an Esc shortcut to the base window's toolbar area. The
 * shortcut's menu item clicks the button, which closes the window, so both routes end in the same
 * handler.
 */
#include "forms/C_Form5.h"

#include "forms/BaseForms.h"

#include <QCoreApplication>
#include <QMenu>

using erp::forms::MenuItem;
using erp::forms::SpeedButton;

TF_Single_Form5::TF_Single_Form5(QObject *owner)
    : TF_Global_Form5(owner)
{
    setName(QStringLiteral("F_Single_Form5"));
    setKeyPreview(true);

    B_Sair = new SpeedButton(ToolBar1,
                             QStringLiteral("B_Sair"),
                             QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a tela"));
    // font() and palette() are read, changed as copies and set back; changing the copy alone would
    // not affect the button.
    QFont bold = B_Sair->font();
    bold.setBold(true);
    B_Sair->setFont(bold);
    QPalette navy = B_Sair->palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    B_Sair->setPalette(navy);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = new MenuItem(PopupMenu3,
                         QStringLiteral("Sair1"),
                         QStringLiteral("&Sair"),
                         QKeySequence(Qt::Key_Escape));
    // Registers the menu's action on the window too, so Esc works without the popup being open.
    addActions(PopupMenu3->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, PopupMenu3, [this](const QPoint &at) {
        PopupMenu3->popup(mapToGlobal(at));
    });

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onKeyPress = [this](QChar &key) { FormKeyPress(key); };
    B_Sair->OnClick = [this] { B_SairClick(); };
    Sair1->OnClick = [this] { Sair1Click(); };
}

void TF_Single_Form5::FormCreate()
{
    QCoreApplication::processEvents();
}

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::FormKeyPress(QChar &Key)
{
    erp::forms::TeclaEnter(*this, Key, erp::forms::EnterVariant::A);
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    // Going through the button means a handler assigned to B_Sair later also answers Esc.
    B_Sair->Click();
}
