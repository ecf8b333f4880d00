/*
 * Sets up the fixed skeleton of the summary window: filter frame, italic note and result frame,
 * stacked in that order.
 */
#include "C_ResumoVendasLinhaProduto.h"

#include "forms/BaseForms.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TCF_ResumoVendasLinhaProduto::TCF_ResumoVendasLinhaProduto(QObject *owner)
    : TF_Consult_Form5(owner)
    , Panel2(new QFrame(this))
    , Panel3(new QFrame(this))
    , Label20(
          new QLabel(QStringLiteral("Resultado considerando Permissão de Região de Venda"), this))
{
    setName(QStringLiteral("CF_ResumoVendasLinhaProduto"));
    b_grafico->show();

    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::StyledPanel);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Label20->setObjectName(QStringLiteral("Label20"));
    QFont italico = Label20->font();
    italico.setItalic(true);
    Label20->setFont(italico);

    Cliente->addWidget(Panel2);
    Cliente->addWidget(Label20);
    Cliente->addWidget(Panel3, 1);
    // Giving the layout its widget installs it there and makes Panel3 its owner, so no pointer is
    // kept; Panel3->layout() reaches it later.
    new QVBoxLayout(Panel3);
    resize(1000, 680);
}
