/*
 * Sets a placeholder caption and keeps the parts of the shared toolbar layout in members, so
 * derived windows can add controls to them.
 */
#include "forms/C_Global_Form5.h"

#include "forms/BaseForms.h"

TF_Global_Form5::TF_Global_Form5(QObject *owner)
    : erp::ui::Form(owner)
{
    setCaption(QStringLiteral("<Inserir um Título>"));
    const erp::forms::BarraFerramentas barra = erp::forms::CriaBarraFerramentas(this);
    Panel_ToolBar = barra.Panel_ToolBar;
    Panel_TopToolBar = barra.Panel_TopToolBar;
    ToolBar1 = barra.ToolBar1;
    Bevel_Panel = barra.Bevel_Panel;
    Cliente = barra.Cliente;
}
