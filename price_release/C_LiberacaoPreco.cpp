/*
 * Builds the price-release list form in its constructor: a company row, a read-only grid over
 * MainTable and a bottom panel, added to the inherited Cliente layout in that order. It sets up
 * widgets only; no signal is connected and the company combo gets no items here.
 */
#include "price_release/C_LiberacaoPreco.h"

#include "forms/BaseForms.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

TCF_LiberacaoPreco::TCF_LiberacaoPreco(QObject *owner)
    : TF_EntryGrid5(owner)
{
    setName(QStringLiteral("F_LiberacaoPreco"));
    setCaption(QStringLiteral("Liberação de Preço"));
    resize(760, 480);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *linha = new QHBoxLayout(Panel1);
    linha->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(QStringLiteral("Empresa"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    linha->addWidget(Label1);
    DBLookupComboBox1 = new QComboBox(Panel1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(320);
    linha->addWidget(DBLookupComboBox1);
    // The stretch takes the spare width, so the label and combo stay together at the start of the
    // row.
    linha->addStretch(1);
    Cliente->addWidget(Panel1);

    DBGrid1 = new erp::ui::Grid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSet(MainTable);
    DBGrid1->addColumn(QStringLiteral("Data"), QStringLiteral("Data"), 80);
    DBGrid1->addColumn(QStringLiteral("Cliente"), QStringLiteral("Cliente"), 180);
    DBGrid1->addColumn(QStringLiteral("Produto"), QStringLiteral("Produto"), 180);
    DBGrid1->addColumn(QStringLiteral("Preço Anterior"), QStringLiteral("Anterior"), 80);
    DBGrid1->addColumn(QStringLiteral("Preço Liberado"), QStringLiteral("Liberado"), 80);
    DBGrid1->addColumn(QStringLiteral("Representante"), QStringLiteral("Representante"), 150);
    // Stretch factor 1 gives the grid the space left over when the form is resized; both panels
    // are added without a factor.
    Cliente->addWidget(DBGrid1, 1);
    // The inherited Grid must point at this same widget, so that code working through Grid reaches
    // the list shown here. It can be set only once DBGrid1 exists.
    Grid = DBGrid1;

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *baixo = new QHBoxLayout(Panel2);
    baixo->setContentsMargins(6, 4, 6, 4);
    SpeedButton1 = new erp::forms::SpeedButton(Panel2,
                                               QStringLiteral("SpeedButton1"),
                                               QStringLiteral("Planilha de Liberação"),
                                               QStringLiteral("Planilha de Liberação"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    baixo->addStretch(1);
    Cliente->addWidget(Panel2);
}
