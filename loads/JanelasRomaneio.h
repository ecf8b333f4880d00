#pragma once

class TF_DigitacaoPedido;

/// The order list's load button past its own steps: creates the load window the company's
/// `utiliza_ordem_carregamento` asks for (owned by the application, in its global), hands it the
/// list's region/team switch, narrows its candidate list to the handed-over orders when
/// `selecao`, shows it modally and frees it (the global back to nullptr) on every path. A region
/// text that is not a whole number is refused before any window is created.
void AbreJanelaRomaneio(TF_DigitacaoPedido &lista, bool selecao);

/// Registers AbreJanelaRomaneio as the order list's opener of the load windows.
void RegistraJanelasRomaneio();
