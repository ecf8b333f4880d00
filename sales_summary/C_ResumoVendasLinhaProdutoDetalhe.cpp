/*
 * Sets up the fixed skeleton of the drill-down window, adapting the base form's buttons and
 * stacking the header over the result.
 */
#include "C_ResumoVendasLinhaProdutoDetalhe.h"

#include "forms/BaseForms.h"

#include <QFrame>
#include <QVBoxLayout>

TCF_ResumoVendasLinhaProdutoDetalhe::TCF_ResumoVendasLinhaProdutoDetalhe(QObject *owner)
    : TF_Consult_Form5(owner)
    , Panel1(new QFrame(this))
    , Panel2(new QFrame(this))
{
    setName(QStringLiteral("CF_ResumoVendasLinhaProdutoDetalhe"));
    B_Localiza->hide();
    b_detalhe->setText(QStringLiteral("&Pedidos"));
    b_grafico->show();

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    new QVBoxLayout(Panel2);
    Cliente->addWidget(Panel1);
    // The stretch factor of 1 gives the result the spare height; the header was added without one.
    Cliente->addWidget(Panel2, 1);
    resize(1000, 600);
}
