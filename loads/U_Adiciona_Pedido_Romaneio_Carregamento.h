#pragma once

#include "loads/C_AdicionaPedidoRomaneio.h"

/// The load assignment window of the companies that load by loading order ("-"): every order of
/// the period not cancelled, open ones included, for any user; loads keep the positions given as
/// orders are added.
class TF_AdicionaPedidoRomaneioCarregamento : public TCF_AdicionaPedidoRomaneio
{
    Q_OBJECT
public:
    explicit TF_AdicionaPedidoRomaneioCarregamento(QObject *owner = nullptr);

    erp::forms::SpeedButton *b_Enviar; // the base's send button (not owned)

    void FormShow();
};

/// The window while it exists; nullptr otherwise.
extern TF_AdicionaPedidoRomaneioCarregamento *F_AdicionaPedidoRomaneioCarregamento;
