// The one way a check of the order save refuses it, shared by every step of the validation.

#include "orders/RecusaPedido.h"

#include "core/Error.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"

namespace {

void focaPrimeiro(std::initializer_list<QWidget *> foco)
{
    if (F_DigitacaoPedidoDetalhe == nullptr)
        return;
    for (QWidget *controle : foco)
        if (F_DigitacaoPedidoDetalhe->focaSePuder(controle))
            return;
}

} // namespace

void RecusaGravacaoPedido(const QString &mensagem,
                          erp::ui::Icon icone,
                          std::initializer_list<QWidget *> foco)
{
    erp::ui::messageDlg(mensagem, icone, {erp::ui::Result::Ok});
    focaPrimeiro(foco);
    erp::abort();
}

void RecusaGravacaoPedido(const QString &mensagem, const QString &legenda, unsigned flags)
{
    erp::ui::messageBox(mensagem, legenda, flags);
    erp::abort();
}
