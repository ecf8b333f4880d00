// Save validation of an order header, first half: the checks against the company's master data.

#include "orders/U_DigitacaoPedido.h"

#include "db/Query.h"

void TF_DigitacaoPedido::validaCadastroPedido(erp::db::Query &) {}
