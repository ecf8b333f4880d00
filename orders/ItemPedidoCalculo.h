#pragma once

// The arithmetic of an order item that holds without a window: rounding, the daily limit, the
// price precedence, the average and the item value. The windows read their datasets and hand the
// figures in.

#include <QString>

#include <cstdint>

/// Value rounded to 2 or 4 decimals, halves to the even neighbour (the item save checks).
double ArredondaValor(std::uint8_t Casas, double Valor);
/// Same rounding as ArredondaValor (the re-invoiced items).
double ArredondaCasas(std::uint8_t Casas, double Valor);
/// Value truncated toward zero to the given decimals.
double TruncaValor(std::uint8_t Casas, double Valor);

/// The customer's daily limit: the per-order value when above 0, none when below 0, the network's
/// when the customer's is 0.
double LimiteDiaCliente(double valorLimitePedido, double valorLimitePedidoRede);
/// True when a limit above 0 is exceeded by the day's other orders, this order and the pending
/// value together; a limit of 0 (none) is never exceeded.
bool LimiteDiaUltrapassado(double Limite,
                           double ValorOutrosPedidosDia,
                           double ValorPedido,
                           double valorPendente);

/// The prices of one product's line in the price lookup, already rounded to 4 decimals.
struct PrecosProduto
{
    double PRECO_MINIMO = 0;
    double PRECO_TABELA = 0;
    double PRECO_LIBERADO = 0;
    double PRECO_PROMOCAO = 0;
    double PRECO_ACORDO = 0;
};

/// The price chosen for an item and the note that explains it.
struct PrecoEscolhido
{
    double Preco = 0;
    double ValorTabela = 0; ///< the minimum price when there is one, else the table price
    QString Nota;
};

/// Released price, then commercial agreement, then promotion, then the table value.
PrecoEscolhido EscolhePrecoProduto(const PrecosProduto &Precos);

/// The multiplier of a unit item's weight from the average label: the number shown, or 1 when it
/// is 0 or less or is not a plain number (an average shown with a thousands separator).
double MultiplicadorMedia(const QString &TextoMedia);

/// Units in a weight item: quantity ÷ average weight, at least 1; 0 without weight or quantity.
int MediaQuantidadeItem(double Quantidade, double PesoMedio);

/// The item's value: price × quantity (× the average weight for a unit item priced per kilo), less
/// the discount percentage; rounded to 2 decimals unless the order is priced in the foreign
/// currency of a country that keeps it unrounded.
double ValorTotalItem(double ValorUnitario,
                      double Quantidade,
                      double PesoPorUnidade,
                      double Desconto,
                      bool Arredonda);
