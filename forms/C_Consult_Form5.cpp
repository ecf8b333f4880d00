/*
 * Extends the single-form base into a search window: its constructor adds the buttons and wires
 * only the search button, leaving the detail, print and chart handlers to be assigned elsewhere. A
 * click on a grid title goes from the column to its dataset, which is then sorted by rewriting its
 * query text.
 */
#include "forms/C_Consult_Form5.h"

#include "forms/BaseForms.h"
#include "ui/Grid.h"

#include <QPrintDialog>

using erp::forms::SpeedButton;

TF_Consult_Form5::TF_Consult_Form5(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_Consult_Form5"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton1"));
    B_Localiza = new SpeedButton(ToolBar1,
                                 QStringLiteral("B_Localiza"),
                                 QStringLiteral("&Localizar"),
                                 QStringLiteral("Localiza um registro"));
    b_detalhe = new SpeedButton(ToolBar1,
                                QStringLiteral("b_detalhe"),
                                QStringLiteral("&Detalhes"),
                                QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = new SpeedButton(ToolBar1,
                                QStringLiteral("b_imprime"),
                                QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = new SpeedButton(ToolBar1,
                                QStringLiteral("b_grafico"),
                                QStringLiteral("&Gráfico"),
                                QStringLiteral("Exibir o gráfico da consulta"));
    // Stays hidden until some window that has a chart shows it.
    b_grafico->hide();
    // The base put B_Sair in the row before these buttons existed, so it is moved behind them to
    // stay last.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
}

QPrintDialog *TF_Consult_Form5::PrintDialog1()
{
    // Later calls return the same dialog, so it keeps its settings between prints.
    if (!m_printDialog) {
        m_printDialog = new QPrintDialog(this);
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return m_printDialog;
}

void TF_Consult_Form5::B_LocalizaClick()
{
    clearActiveControl();
}

void TF_Consult_Form5::CliqueTitulo(erp::ui::GridColumn *Column)
{
    erp::db::Query *query = Column ? Column->grid()->dataSet() : nullptr;
    // Without a column, or with a grid that has no dataset, the click does nothing.
    if (!query)
        return;
    erp::forms::OrdenaPorCampo(*query, Column->fieldName(), erp::forms::VarianteOrdenacao::Consulta);
}
