#pragma once

#include <functional>

class TF_DigitacaoPedido;

/// Opens the load window for the order list's load button: creates it, shows it modally and frees
/// it. `selecao` is true when the list handed orders over under IN-list key 2. The load windows
/// read the order list, so the order list cannot create them itself: the load side provides the
/// opener and the module registers it when it loads.
using AberturaRomaneio = std::function<void(TF_DigitacaoPedido &lista, bool selecao)>;

/// Registers the opener; an empty one unregisters it.
void RegistraAberturaRomaneio(AberturaRomaneio abertura);

/// The registered opener; erp::Error when none is registered.
const AberturaRomaneio &AberturaRomaneioRegistrada();
