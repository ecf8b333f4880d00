// The approval-band decision of a price release.

#include "price_release/LiberacaoPrecoCalculo.h"

#include <gtest/gtest.h>

namespace {

using liberacao_preco::DecideFaixa;
using liberacao_preco::Decisao;
using liberacao_preco::Faixa;

const QString P = QStringLiteral("P");
const QString V = QStringLiteral("V");

TEST(LiberacaoPrecoCalculo, BandsInOrderOfMinimumTheFirstMatchDecides)
{
    struct Caso
    {
        const char *nome;
        double anterior, liberado;
        std::vector<Faixa> faixas;
        bool direito;
        Decisao decisao;
        double percentual;
        const char *mensagem;
        int perguntasDireito; ///< how often the right was read
    };
    const Caso casos[] = {
        {"10 % on 0-10 matches its inclusive maximum",
         10,
         9,
         {{0, 10, P}},
         false,
         Decisao::DentroDaFaixa,
         10,
         "",
         0},
        {"10.1 % outside 0-10, no right",
         10,
         8.99,
         {{0, 10, P}},
         false,
         Decisao::Recusada,
         10.1,
         "Usuário não tem permissão de liberação de preço de 10,1%",
         1},
        {"10.1 % outside 0-10, with the right",
         10,
         8.99,
         {{0, 10, P}},
         true,
         Decisao::ForaDaFaixa,
         10.1,
         "",
         1},
        {"amount 1.004 rounds to 1.00 inside a value band 0-1",
         10,
         8.996,
         {{0, 1, V}},
         false,
         Decisao::DentroDaFaixa,
         10.04,
         "",
         0},
        {"amount 1.006 rounds to 1.01 outside it",
         10,
         8.994,
         {{0, 1, V}},
         false,
         Decisao::Recusada,
         10.06,
         "Usuário não tem permissão de liberação de preço de R$ 8,9940",
         1},
        {"3 % (9.70 on 10.00) at the inclusive minimum of 3-10",
         10,
         9.7,
         {{3, 10, P}},
         false,
         Decisao::DentroDaFaixa,
         3,
         "",
         0},
        {"amount 1.00 at the inclusive minimum of a value band 1-2",
         10,
         9,
         {{1, 2, V}},
         false,
         Decisao::DentroDaFaixa,
         10,
         "",
         0},
        {"0-5 and 3-10, 4 % in the first",
         100,
         96,
         {{3, 10, P}, {0, 5, P}},
         false,
         Decisao::DentroDaFaixa,
         4,
         "",
         0},
        {"percentage and value bands, the last (value) one words the refusal",
         100,
         90,
         {{1, 2, V}, {0, 5, P}},
         false,
         Decisao::Recusada,
         10,
         "Usuário não tem permissão de liberação de preço de R$ 90,0000",
         1},
        {"0-5 and 10-20 leave 7 % out",
         100,
         93,
         {{10, 20, P}, {0, 5, P}},
         false,
         Decisao::Recusada,
         7,
         "Usuário não tem permissão de liberação de preço de 7%",
         1},
        {"released at the table price", 10, 10, {{0, 5, P}}, false, Decisao::SemDesconto, 0, "", 0},
        {"released above the table price", 10, 11, {}, false, Decisao::SemDesconto, 0, "", 0},
        {"no band, no right",
         10,
         9,
         {},
         false,
         Decisao::Recusada,
         10,
         "Usuário não tem permissão para liberação de preço.",
         1},
        {"no band, with the right", 10, 9, {}, true, Decisao::ForaDaFaixa, 10, "", 1},
        {"table price 0 never divides", 0, 0, {}, false, Decisao::SemDesconto, 0, "", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        int perguntas = 0;
        const auto r = DecideFaixa(c.anterior, c.liberado, c.faixas, [&] {
            ++perguntas;
            return c.direito;
        });
        EXPECT_EQ(r.decisao, c.decisao);
        EXPECT_NEAR(r.percentual, c.percentual, 1e-9);
        EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(perguntas, c.perguntasDireito);
    }
}

} // namespace
