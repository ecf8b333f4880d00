#pragma once

#include "forms/C_Consult_Form5.h"

class QFrame;

/// The layout of the product drill-down: a header panel of filters above the result, the search
/// button hidden (the window searches once, when it opens), "&Pedidos" and the chart shown.
class TCF_ResumoVendasLinhaProdutoDetalhe : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TCF_ResumoVendasLinhaProdutoDetalhe(QObject *owner = nullptr);

    QFrame *Panel1; // owned (child): the header
    QFrame *Panel2; // owned (child): the result
};
