/*
 * Works out the figures of an order item from plain numbers, with no dataset or window involved.
 * Most functions stand alone and keep no state, so they can be called in any order.
 * MultiplicadorMedia also depends on the current format settings, because it reads back a number
 * that was formatted for display.
 */
#include "orders/ItemPedidoCalculo.h"

#include "frame/Rotinas.h"
#include "platform/core/Format.h"

#include <cmath>

double ArredondaValor(std::uint8_t Casas, double Valor)
{
    return ArredondaDecimais(Valor, Casas);
}

double ArredondaCasas(std::uint8_t Casas, double Valor)
{
    return ArredondaValor(Casas, Valor);
}

double TruncaValor(std::uint8_t Casas, double Valor)
{
    const double potencia = std::pow(10.0, Casas);
    // The product is stored as a 64-bit real before truncating, as the checks always did.
    const volatile double produto = Valor * potencia;
    // With 2 decimals, 12.349 becomes 1234.9, then 1234, then 12.34; -12.349 gives -12.34, since
    // trunc drops digits toward zero.
    return std::trunc(produto) * (1.0 / potencia);
}

double LimiteDiaCliente(double valorLimitePedido, double valorLimitePedidoRede)
{
    if (valorLimitePedido > 0)
        return valorLimitePedido;
    // A negative customer limit switches the check off even when the network has a limit; only
    // exactly 0 falls through to the network's value.
    if (valorLimitePedido < 0)
        return 0;
    return valorLimitePedidoRede > 0 ? valorLimitePedidoRede : 0;
}

bool LimiteDiaUltrapassado(double Limite,
                           double ValorOutrosPedidosDia,
                           double ValorPedido,
                           double valorPendente)
{
    // The limit itself is tested: a day whose other orders already use it up is refused too.
    if (Limite <= 0)
        return false;
    // The comparison is strict: with a limit of 1000, a sum of exactly 1000 still passes.
    return ValorOutrosPedidosDia + ValorPedido + valorPendente > Limite;
}

PrecoEscolhido EscolhePrecoProduto(const PrecosProduto &Precos)
{
    PrecoEscolhido escolha;
    escolha.ValorTabela = Precos.PRECO_MINIMO > 0 ? Precos.PRECO_MINIMO : Precos.PRECO_TABELA;
    const QString valorTabela = erp::formatFloat(QStringLiteral("###,###,##0.0000"),
                                                 escolha.ValorTabela);
    const bool liberado = Precos.PRECO_LIBERADO > 0;
    // Returning here keeps the agreement test further down from overriding a released price.
    if (liberado) {
        escolha.Preco = Precos.PRECO_LIBERADO;
        escolha.Nota = QStringLiteral("(*Preço Liberado*) - Valor Tabela: ") + valorTabela;
        return escolha;
    }
    if (Precos.PRECO_PROMOCAO > 0) {
        escolha.Preco = Precos.PRECO_PROMOCAO;
        escolha.Nota = QStringLiteral("(*Preço Promocional*) - Valor Tabela: ") + valorTabela;
    }
    // Still 0 only when no promotion applied, so the table value stands and needs no note.
    if (escolha.Preco == 0) {
        escolha.Preco = escolha.ValorTabela;
        escolha.Nota.clear();
    }
    // Tested last so that it replaces a promotion: with table 10, promotion 9 and agreement 9.5
    // the result is 9.5, although the promotion is cheaper.
    if (Precos.PRECO_ACORDO > 0) {
        escolha.Preco = Precos.PRECO_ACORDO;
        escolha.Nota = QStringLiteral("(*Acordo Comercial sobre Preço Tabela*) - Valor Tabela: ")
                       + valorTabela;
    }
    return escolha;
}

double MultiplicadorMedia(const QString &TextoMedia)
{
    // Read back as the plain conversion reads it: a grouped number is no number.
    if (TextoMedia.contains(erp::formatSettings().thousandSeparator))
        return 1;
    double valor = 0;
    if (!erp::parseFloat(TextoMedia, valor) || valor <= 0)
        return 1;
    return valor;
}

int MediaQuantidadeItem(double Quantidade, double PesoMedio)
{
    if (PesoMedio <= 0 || Quantidade <= 0)
        return 0;
    // A quotient that rounds to 0 is raised to 1, so an item with weight never counts as having no
    // units.
    const qint64 media = ArredondaMoeda(Quantidade / PesoMedio);
    return media == 0 ? 1 : int(media);
}

double ValorTotalItem(
    double ValorUnitario, double Quantidade, double PesoPorUnidade, double Desconto, bool Arredonda)
{
    // PesoPorUnidade is a plain factor, so 1 leaves price times quantity unchanged. Price 10,
    // quantity 5, factor 2 and discount 15 give 100 gross and 85 net.
    const double bruto = ValorUnitario * Quantidade * PesoPorUnidade;
    const double valor = bruto - Desconto / 100 * bruto;
    return Arredonda ? ArredondaDecimais(valor, 2) : valor;
}
