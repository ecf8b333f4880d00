// The item arithmetic: rounding, the daily limit, the price precedence, the average and the value.

#include "orders/ItemPedidoCalculo.h"

#include <gtest/gtest.h>

namespace {

// The tie inputs 0.125 and 0.375 are exact in binary, so they are true halves: 0.12 keeps its even
// last digit and 0.375 moves up to 0.38. Rounding half up would give 0.13 for the first.
TEST(ItemPedidoCalculo, ArredondaValorHalvesToEvenAndTruncaValorTowardZero)
{
    struct Caso
    {
        const char *nome;
        double obtido;
        double esperado;
    };
    const Caso casos[] = {
        {"0.125 to 2 decimals", ArredondaValor(2, 0.125), 0.12},
        {"0.375 to 2 decimals", ArredondaValor(2, 0.375), 0.38},
        {"re-invoiced 2 decimals", ArredondaCasas(2, 0.125), 0.12},
        {"negative half", ArredondaValor(2, -0.125), -0.12},
        {"truncate 1.23456", TruncaValor(4, 1.23456), 1.2345},
        {"truncate -1.23456", TruncaValor(4, -1.23456), -1.2345},
        {"truncate 12.34567", TruncaValor(4, 12.34567), 12.3456},
        {"truncate 9.99999", TruncaValor(4, 9.99999), 9.9999},
        {"truncate exact 10", TruncaValor(4, 10.0), 10.0},
    };
    // The results were already computed while the table was built, so the trace names a failed
    // comparison but not a crash inside a call.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The tolerance absorbs binary representation error yet stays far below one unit of the
        // fourth decimal, so a wrong rounding still fails.
        EXPECT_NEAR(c.obtido, c.esperado, 1e-12);
    }
}

// The sum of the three quantities must exceed the limit strictly: 60 + 30 + 10 = 100 passes, while
// 60 + 30 + 20 = 110 is over.
TEST(ItemPedidoCalculo, DailyLimitTestsTheLimitNotTheRoom)
{
    struct Caso
    {
        const char *nome;
        double limitePedido, limiteRede, outrosDia, pedido, pendente;
        bool ultrapassou;
    };
    const Caso casos[] = {
        {"day used up, one more", 100, 0, 100, 0, 1, true},
        {"day used up, nothing more", 100, 0, 100, 0, 0, false},
        {"60 used, 30 + 20", 100, 0, 60, 30, 20, true},
        {"60 used, 30 + 5", 100, 0, 60, 30, 5, false},
        {"exactly the limit", 100, 0, 60, 30, 10, false},
        {"day over the limit already", 100, 0, 150, 0, 1, true},
        {"no limit", 0, 0, 1e9, 1e9, 1e9, false},
        {"negative limit is none, network ignored", -1, 50, 1e9, 0, 1, false},
        {"network limit when the customer's is 0", 0, 50, 40, 0, 20, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A customer limit of 0 falls back to the network's, so 40 + 0 + 20 = 60 breaks a limit of
        // 50; a negative one switches the check off even when the network has a limit.
        const double limite = LimiteDiaCliente(c.limitePedido, c.limiteRede);
        EXPECT_EQ(LimiteDiaUltrapassado(limite, c.outrosDia, c.pedido, c.pendente), c.ultrapassou);
    }
}

TEST(ItemPedidoCalculo, PricePrecedenceAndNotes)
{
    struct Caso
    {
        const char *nome;
        // Filled by position in the cases: minimum, table, released, promotional, agreement. All
        // are plain numbers, so reordering the members of PrecosProduto would shift the values
        // without a compile error.
        PrecosProduto precos;
        double preco;
        QString nota;
    };
    // Zero means the price is absent. The value quoted in a note is the minimum price when there
    // is one, otherwise the table price, which is why the first case shows 8 and not 9.
    const Caso casos[] = {
        {"released beats agreement",
         {8, 9, 12.5, 0, 11},
         12.5,
         "(*Preço Liberado*) - Valor Tabela: 8,0000"},
        {"agreement beats promotion",
         {0, 9, 0, 7, 11},
         11,
         "(*Acordo Comercial sobre Preço Tabela*) - Valor Tabela: 9,0000"},
        {"promotion alone", {0, 9, 0, 7, 0}, 7, "(*Preço Promocional*) - Valor Tabela: 9,0000"},
        {"minimum price is the table value", {8, 9, 0, 0, 0}, 8, ""},
        {"table price without minimum", {0, 1234.5, 0, 0, 0}, 1234.5, ""},
        {"no price at all", {}, 0, ""},
        {"grouped table value",
         {0, 1234.5, 0, 0, 1300},
         1300,
         "(*Acordo Comercial sobre Preço Tabela*) - Valor Tabela: 1.234,5000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const PrecoEscolhido escolha = EscolhePrecoProduto(c.precos);
        EXPECT_DOUBLE_EQ(escolha.Preco, c.preco);
        EXPECT_EQ(escolha.Nota, c.nota);
    }
}

TEST(ItemPedidoCalculo, AverageMultiplierAndUnits)
{
    EXPECT_DOUBLE_EQ(MultiplicadorMedia(QStringLiteral("2,5")), 2.5);
    EXPECT_DOUBLE_EQ(MultiplicadorMedia(QStringLiteral("12")), 12);
    EXPECT_DOUBLE_EQ(MultiplicadorMedia(QStringLiteral("1.234")), 1); // grouped: not read back
    // Zero falls back to the neutral multiplier 1, as empty text does, so it cannot wipe out the
    // quantity.
    EXPECT_DOUBLE_EQ(MultiplicadorMedia(QStringLiteral("0")), 1);
    EXPECT_DOUBLE_EQ(MultiplicadorMedia(QString()), 1);

    EXPECT_EQ(MediaQuantidadeItem(100, 20), 5);
    EXPECT_EQ(MediaQuantidadeItem(1, 20), 1); // a fraction of a box counts as one
    EXPECT_EQ(MediaQuantidadeItem(0, 20), 0);
    // A zero second argument yields 0 instead of a division by zero.
    EXPECT_EQ(MediaQuantidadeItem(100, 0), 0);
}

TEST(ItemPedidoCalculo, ItemValue)
{
    EXPECT_DOUBLE_EQ(ValorTotalItem(10.00, 3, 2.5, 0, true), 75.00);  // units priced per kilo
    // The fourth argument is a percentage discount and the last one turns on rounding to two
    // decimals: 100.005 less 10% is 90.0045, which becomes 90.00.
    EXPECT_DOUBLE_EQ(ValorTotalItem(100.005, 1, 1, 10, true), 90.00); // 90.0045
    EXPECT_NEAR(ValorTotalItem(100.005, 1, 1, 10, false), 90.0045, 1e-9);
    // The tie goes to the even digit here too, matching ArredondaValor.
    EXPECT_DOUBLE_EQ(ValorTotalItem(0.125, 1, 1, 0, true), 0.12);
}

} // namespace
