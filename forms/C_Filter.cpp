/*
 * Builds a small dialog with OK and Cancel buttons on the shared toolbar. Both buttons simply
 * close the window, and key presses go to the common Enter handling.
 */
#include "forms/C_Filter.h"

#include "forms/BaseForms.h"

using erp::forms::SpeedButton;

TFilter::TFilter(QObject *owner)
    : erp::ui::Form(owner)
{
    setName(QStringLiteral("Filter"));
    setCaption(QStringLiteral("Filter"));
    // Key preview lets the form see a key before the focused control does, which FormKeyPress
    // needs to act on Enter while the user is in a field.
    setKeyPreview(true);
    const erp::forms::BarraFerramentas barra = erp::forms::CriaBarraFerramentas(this);
    Panel_ToolBar = barra.Panel_ToolBar;
    ToolBar1 = barra.ToolBar1;
    Cliente = barra.Cliente;
    B_OK = new SpeedButton(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = new SpeedButton(ToolBar1,
                                QStringLiteral("B_Cancela"),
                                QStringLiteral("&Cancela"),
                                QString());

    onKeyPress = [this](QChar &key) { FormKeyPress(key); };
    B_OK->OnClick = [this] { B_OKClick(); };
    B_Cancela->OnClick = [this] { B_CancelaClick(); };
}

void TFilter::B_OKClick()
{
    close();
}

void TFilter::B_CancelaClick()
{
    close();
}

void TFilter::FormKeyPress(QChar &Key)
{
    erp::forms::TeclaEnter(*this, Key, erp::forms::EnterVariant::A);
}
