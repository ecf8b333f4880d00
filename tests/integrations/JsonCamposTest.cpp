/*
 * Checks three pieces of the checkout integration: finding a field in JSON text, turning a payment
 * status word into a code, and the global lists that tie data-set columns to API fields. The first
 * two run tables of inputs through static functions. The third creates the global lists, inspects
 * them and frees them, using the live-object count of TDeDadosParaJSON to see that nothing stays
 * behind.
 */
#include "integrations/CieloCheckout.h"
#include "integrations/UDeDadosParaJSON.h"

#include <gtest/gtest.h>

namespace {

TEST(getCamposJsonString, FindsTheFirstNonEmptyFieldDepthFirst)
{
    const QString pagamentos = QStringLiteral(
        R"({"$id":"1","orders":[{"$id":"2","orderNumber":"ON-1","payment":{"status":"Paid"}},)"
        R"({"orderNumber":"ON-2"}]})");
    struct Caso
    {
        const char *nome;
        QString json;
        const char *campo;
        const char *valor;
    };
    // Names match whatever their case and the blanks around them. An empty match does not end the
    // search, which goes on to the next one. In an array only the first element is looked into, so
    // `z` in the second gives empty text. An absent field and text that is not a JSON object also
    // give empty text, not an error.
    const Caso casos[] = {
        {"first order of the list, any case", pagamentos, "ORDERNUMBER", "ON-1"},
        {"inside an object inside the array", pagamentos, "status", "Paid"},
        {"a name with blanks", QStringLiteral(R"({" orderNumber ":"x"})"), "orderNumber", "x"},
        {"an empty match goes on", QStringLiteral(R"({"a":"","b":{"a":"depois"}})"), "a", "depois"},
        {"a number as text", QStringLiteral(R"({"x":{"price":12345}})"), "price", "12345"},
        {"only the array's first element", QStringLiteral(R"({"l":[{"y":1},{"z":2}]})"), "z", ""},
        {"an array of values is passed over", QStringLiteral(R"({"l":["a","b"],"a":"c"})"), "a", "c"},
        {"absent", pagamentos, "semCampo", ""},
        {"not JSON", QStringLiteral("<html>"), "a", ""},
        {"not an object", QStringLiteral(R"(["a"])"), "a", ""},
        {"non-ASCII read as ?", QStringLiteral(R"({"nome":"João"})"), "nome", "Jo?o"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TCieloCheckout::getCamposJsonString(c.json, QString::fromLatin1(c.campo)),
                  QString::fromUtf8(c.valor));
    }
    // 100000 nested objects whose innermost "a" does hold 1: so deep a text must give empty text,
    // as an invalid one does, without exhausting the stack.
    const QString fundo = QStringLiteral(R"({"a":)").repeated(100000) + QStringLiteral("1")
                          + QStringLiteral("}").repeated(100000);
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(fundo, QStringLiteral("a")), QString());
}

TEST(RetornaSituacaoCartao, UpperCasesOnlyTheLettersAToZ)
{
    struct Caso
    {
        const char *palavra;
        int codigo;
    };
    // Uppercasing touches a to z only: "não finalizado" becomes "NãO FINALIZADO", which matches no
    // word and gives 0, while "NÃO FINALIZADO" matches as it stands and gives 6. Blanks are not
    // trimmed and a code is not accepted as a word, so " PAGO" and "2" give 0 too.
    const Caso casos[] = {
        {"pago", 2},
        {"PaId", 2},
        {"pending", 1},
        {"Negado", 3},
        {"expired", 4},
        {"Voided", 5},
        {"anulado", 5},
        {"NÃO FINALIZADO", 6},
        {"não finalizado", 0},
        {"Not Finished", 6},
        {"authorized", 7},
        {"Chargeback", 8},
        {"", 0},
        {" PAGO", 0},
        {"2", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.palavra);
        EXPECT_EQ(TCieloCheckout::RetornaSituacaoCartao(QString::fromUtf8(c.palavra)), c.codigo);
    }
}

TEST(ListaCampos, TheFiveListsInTheirOrderAndFreedWhole)
{
    // Counts are taken relative to what is alive already, so objects made elsewhere do not disturb
    // the check.
    const int antes = TDeDadosParaJSON::instancias();
    CriaListaCampos();
    ASSERT_NE(ListaCamposTitulo, nullptr);
    // 58 + 1 + 11 + 10 + 15 = 95: one object per list entry.
    EXPECT_EQ(TDeDadosParaJSON::instancias(), antes + 95);
    EXPECT_EQ(ListaCamposTitulo->Count(), 58);
    EXPECT_EQ(ListaCamposImpressao->Count(), 1);
    EXPECT_EQ(ListaCamposCedente->Count(), 11);
    EXPECT_EQ(ListaCamposConta->Count(), 10);
    EXPECT_EQ(ListaCamposConvenio->Count(), 15);

    // Entries without a data-set column have an empty key, so that key occurs 26 times and a
    // lookup by it reaches just the first.
    int vazias = 0;
    for (int i = 0; i < ListaCamposTitulo->Count(); ++i) {
        const TDeDadosParaJSON *campo = ListaCamposTitulo->Objects(i);
        EXPECT_EQ(ListaCamposTitulo->Strings(i), campo->NomeColunaDataSet()) << i;
        if (ListaCamposTitulo->Strings(i).isEmpty()) {
            ++vazias;
            EXPECT_EQ(campo->TipoDoCampoJSON(), TJSONTipoCampo::tpString);
        }
    }
    EXPECT_EQ(vazias, 26);
    // A repeated key finds its first entry: position 26.
    EXPECT_EQ(ListaCamposTitulo->IndexOf(QString()), 25);
    EXPECT_EQ(ListaCamposTitulo->Objects(25)->NomeColunaAPI(), QStringLiteral("TituloCodDesconto"));
    // The last of the 58 entries, which pins the end of the order.
    EXPECT_EQ(ListaCamposTitulo->Objects(57)->NomeColunaAPI(), QStringLiteral("TituloTipoCobranca"));

    const TDeDadosParaJSON *valor = ListaCamposTitulo->Objects(
        ListaCamposTitulo->IndexOf(QStringLiteral("VALOR")));
    EXPECT_EQ(valor->NomeColunaAPI(), QStringLiteral("TituloValor"));
    EXPECT_EQ(valor->TipoDoCampoJSON(), TJSONTipoCampo::tpMoney);
    EXPECT_EQ(ListaCamposTitulo->Objects(ListaCamposTitulo->IndexOf(QStringLiteral("DESCONTO")))
                  ->NomeColunaAPI(),
              QStringLiteral("TituloValorDescontoTaxa"));

    const TDeDadosParaJSON *impressao = ListaCamposImpressao->Objects(0);
    EXPECT_EQ(ListaCamposImpressao->Strings(0), QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"));
    EXPECT_EQ(impressao->NomeColunaAPI(), QStringLiteral("TipoImpressao"));
    EXPECT_EQ(impressao->TipoDoCampoJSON(), TJSONTipoCampo::tpInteger);

    // Keyed by the API field, the object carrying only the type.
    const int van = ListaCamposConvenio->IndexOf(QStringLiteral("ConvenioUtilizaVan"));
    EXPECT_EQ(van, 7);
    EXPECT_EQ(ListaCamposConvenio->Objects(van)->TipoDoCampoJSON(), TJSONTipoCampo::tpBoolean);
    EXPECT_TRUE(ListaCamposConvenio->Objects(van)->NomeColunaAPI().isEmpty());
    // This and the next check read the last entry of their lists: index 9 of 10 and index 10 of
    // 11.
    EXPECT_EQ(ListaCamposConta->Objects(9)->TipoDoCampoJSON(), TJSONTipoCampo::tpBoolean);
    EXPECT_EQ(ListaCamposCedente->Strings(10), QStringLiteral("CedenteEmail"));

    LiberaListaCampos();
    EXPECT_EQ(TDeDadosParaJSON::instancias(), antes);
    // The globals must be null after freeing; a pointer left dangling would be freed again by the
    // second call below.
    for (const TListaCampos *lista : {ListaCamposTitulo,
                                      ListaCamposImpressao,
                                      ListaCamposCedente,
                                      ListaCamposConta,
                                      ListaCamposConvenio})
        EXPECT_EQ(lista, nullptr);
    LiberaListaCampos(); // twice is harmless
}

} // namespace
