#pragma once

#include "forms/C_Consult_Form5.h"

class QFrame;
class QLabel;

/// The layout of the sales summary: the filter panel above the result grid, the chart button shown.
class TCF_ResumoVendasLinhaProduto : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TCF_ResumoVendasLinhaProduto(QObject *owner = nullptr);

    QFrame *Panel2;  // owned (child): the filters
    QFrame *Panel3;  // owned (child): the result
    QLabel *Label20; // owned (child): the fixed note on region permissions
};
