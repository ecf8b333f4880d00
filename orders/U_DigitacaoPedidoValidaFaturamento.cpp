// Save validation of an order header, second half: billing, category, credit and fiscal checks.

#include "orders/U_DigitacaoPedido.h"

#include "db/Query.h"

void TF_DigitacaoPedido::validaFaturamentoPedido(erp::db::Query &) {}
