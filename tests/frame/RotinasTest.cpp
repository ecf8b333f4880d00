/*
 * Exercises a library of free functions: rounding and text, enabling of controls, database
 * look-ups, grid export and check box preferences kept per user. The first tests need no database.
 * The others build on `FrameDbTest`, where the functions under test and the `sql` calls that seed
 * and read rows share one connection and its open transaction, so their changes go with the
 * rollback. `PreferenciasDb` adds nested check boxes whose states go into a table row and, on
 * loading, also into a file in the temporary folder. The last test commits from a second
 * connection and therefore deletes its row itself.
 */
#include "FrameTest.h"

#include "Rotinas.h"

#include "core/Error.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/NumEdit.h"
#include "ui/Clock.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

using erp::Value;
using erp::test::FrameDbTest;

// --- values and text, no database ------------------------------------------------------------

TEST(Rotinas, ArredondaDecimaisRoundsHalvesToEven)
{
    struct Caso
    {
        double valor;
        int casas;
        double esperado;
    };
    // 0.125, 2.5, 3.5 and 1234.5 are exact in binary and so are true ties, which go to the even
    // neighbour: 2.5 gives 2 but 3.5 gives 4, and 0.125 gives 0.12.
    const Caso casos[] = {
        {0.125, 2, 0.12},
        {0.135, 2, 0.14}, // 0.135 is slightly above in binary
        {2.5, 0, 2},
        {3.5, 0, 4},
        {-2.5, 0, -2},
        {1.23456, 4, 1.2346},
        {1234.5, 0, 1234},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.valor).arg(c.casas).toStdString());
        // Compares with a tolerance of a few units in the last place, since results such as 0.12
        // have no exact binary form.
        EXPECT_DOUBLE_EQ(ArredondaDecimais(c.valor, c.casas), c.esperado);
    }
}

TEST(Rotinas, ArredondaMoedaRoundsHalfUpAndTruncatesNegatives)
{
    // Unlike the rounding above, a positive half goes up, so 2.5 gives 3. Negatives lose their
    // fraction: -2.7 gives -2, where the nearest whole number would be -3.
    const std::pair<double, qint64> casos[]
        = {{2.5, 3}, {2.4999, 2}, {-2.7, -2}, {-2.5, -2}, {0, 0}, {7.5, 8}, {1e9 + 0.5, 1000000001}};
    for (const auto &[valor, esperado] : casos) {
        SCOPED_TRACE(valor);
        EXPECT_EQ(ArredondaMoeda(valor), esperado);
    }
}

TEST(Rotinas, SubstituiTextoScansLeftToRightWithoutRescanning)
{
    struct Caso
    {
        const char *texto, *procurado, *novo, *esperado;
    };
    // In "aaa" the first two letters become "b" and the third is left over, giving "ba". Replacing
    // X by XX shows that inserted text is not searched again, and an empty search text changes
    // nothing. Case matters: the A of "Aa" stays.
    const Caso casos[] = {
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"aXbX", "X", "XX", "aXXbXX"},
        {"Aa", "a", "b", "Ab"},
        {"/*FILTRO*/ and /*FILTRO*/", "/*FILTRO*/", "x = 1", "x = 1 and x = 1"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(SubstituiTexto(QString::fromUtf8(c.texto),
                                 QString::fromUtf8(c.procurado),
                                 QString::fromUtf8(c.novo)),
                  QString::fromUtf8(c.esperado));
    }
}

TEST(Rotinas, SmallValueHelpers)
{
    // The superscript two is a numeric character in Unicode but not one of the digits 0 to 9, and
    // it has to go with the punctuation.
    EXPECT_EQ(SomenteNumeros(QStringLiteral("12.345.678/0001-90 ²")),
              QStringLiteral("12345678000190"));
    // The time of day is dropped along with the day: 29 February 17:45:03 becomes 1 February at
    // midnight.
    EXPECT_EQ(PrimeiroDiaMes(QDateTime(QDate(2024, 2, 29), QTime(17, 45, 3))),
              QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    EXPECT_EQ(IIfVariant(true, Value(1), Value("b")), Value(1));
    EXPECT_EQ(IIfVariant(false, Value(1), Value("b")), Value("b"));
}

TEST(Rotinas, IdentificadorValidoAcceptsOnlyPlainNames)
{
    // One dot is allowed, for a schema in front of the name; the refused "a.b.c" has two.
    for (const char *bom : {"codigo", "NUVRA.CONFIG_NUVRA", "_x1", "sq$a"})
        EXPECT_TRUE(IdentificadorValido(QString::fromUtf8(bom))) << bom;
    // The two names that end in a newline matter because `$` in a regular expression also matches
    // just before a final line break, so a check built on it alone would let them through.
    for (const char *ruim :
         {"", "1a", "a b", "a.b.c", "a;drop table x", "\"a\"", "a--", "a.", "a,b", "a\n", "s.t\n"})
        EXPECT_FALSE(IdentificadorValido(QString::fromUtf8(ruim))) << ruim;
}

TEST(Rotinas, HabilitaControlesMakesEditsReadOnlyAndDisablesTheRest)
{
    QWidget janela;
    auto *edit = new QLineEdit(&janela);
    auto *memo = new QPlainTextEdit(&janela);
    auto *botao = new QPushButton(&janela);
    auto *caixa = new QCheckBox(&janela);
    auto *rotulo = new QLabel(&janela);
    // The controls inside the panel show that the function goes down the tree and does not stop at
    // the direct children.
    auto *painel = new QFrame(&janela);
    auto *editNoPainel = new QLineEdit(painel);
    auto *lista = new QComboBox(painel);
    auto *data = new QDateEdit(painel);
    auto *numero = new TNumEdit(painel);

    // Line edits become read-only but stay enabled, so their text can still be selected and
    // copied. The numeric edit is treated like the remaining inputs and is disabled instead.
    HabilitaControles(&janela, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(editNoPainel->isReadOnly());
    EXPECT_FALSE(numero->isReadOnly());
    for (QWidget *w : {static_cast<QWidget *>(memo),
                       static_cast<QWidget *>(botao),
                       static_cast<QWidget *>(caixa),
                       static_cast<QWidget *>(lista),
                       static_cast<QWidget *>(data),
                       static_cast<QWidget *>(numero)})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(rotulo->isEnabled());
    // Qt disables the children of a disabled widget, so turning off the panel would also turn off
    // the line edit inside it, which has to stay enabled.
    EXPECT_TRUE(painel->isEnabled());

    HabilitaControles(&janela, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_FALSE(editNoPainel->isReadOnly());
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(data->isEnabled());
}

// --- database look-ups ---------------------------------------------------------------------

class RotinasDb : public FrameDbTest
{
protected:
    /// A company of the test's own.
    double novaEmpresa(const QString &razao, const Value &fantasia = Value())
    {
        // A key drawn for this test keeps the new row from meeting a company that is already in
        // the table.
        const double codigo = double(erp::test::uniqueKey(conn()));
        sql(QStringLiteral("insert into nuvra_fis.empresa (codigo_empresa, razao_social, "
                           "nome_fantasia, uf) values ($1, $2, $3, 'SP')"),
            {Value(codigo), Value(razao), fantasia});
        return codigo;
    }
};

TEST_F(RotinasDb, ParametrosSessaoBDEReadsInOrderAndDeletesTheRows)
{
    // `n_value` sets the order, so LANGUAGE (1) comes before USER NAME (2). The `*BDE*` mark is
    // removed wherever it stands, which turns `*BDE*X*BDE*` into X, and a null value leaves an
    // empty text after the equals sign.
    sql(QStringLiteral("insert into nuvra.nuvra_session (name, c_value, n_value) values "
                       "('*BDE*USER NAME', 'VENDAS', 2), ('*BDE*LANGUAGE', '2', 1), "
                       "('*BDE*X*BDE*', 'v', 3), ('*BDE*NULO', null, 4), ('OUTRO', 'k', 0)"));
    EXPECT_EQ(ParametrosSessaoBDE(), QStringLiteral("LANGUAGE=2\nUSER NAME=VENDAS\nX=v\nNULO="));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from nuvra.nuvra_session "
                                 "where name like '*BDE*%'")),
              Value(0));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from nuvra.nuvra_session where name = 'OUTRO'")),
              Value(1));
    // The first call deleted the rows it read, so a second one finds nothing; a caller has to keep
    // the first result.
    EXPECT_EQ(ParametrosSessaoBDE(), QString());
}

TEST_F(RotinasDb, SessionLookups)
{
    EXPECT_EQ(UsuarioBanco(), sql(QStringLiteral("select session_user::text")).toString());
    EXPECT_GT(CodigoUsuarioBanco(), 0);

    sql(QStringLiteral("select nuvra.pkg_nuvra__set_empresa(7)"));
    EXPECT_EQ(EmpresaAtual(), Value(7));
    EXPECT_EQ(EmpresaAtual().type(), Value::Type::Integer);

    // Five seconds of slack, in case the server's clock runs a little behind the one on this
    // machine.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-5);
    EXPECT_GE(DataServidor(), antes);
    const QDateTime fixo(QDate(2023, 12, 31), QTime(23, 59, 59));
    // While `relogios` lives, `DataServidor` answers with the held time instead of the current
    // one.
    erp::ui::ScopedClocks relogios({}, erp::ui::fixedClock(fixo));
    EXPECT_EQ(DataServidor(), fixo);
}

TEST_F(RotinasDb, BuscaRazaoSocialUpperCasesPlainLettersOnly)
{
    const double codigo = novaEmpresa(QStringLiteral("Açougue Central ltda"));
    // Only the letters a to z are raised, so the ç stays small in the middle of the capitals.
    EXPECT_EQ(BuscaRazaoSocial(codigo), QStringLiteral("AçOUGUE CENTRAL LTDA"));
    EXPECT_EQ(BuscaRazaoSocial(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(BuscaRazaoSocial(-1), QStringLiteral("<Todas>"));
    // The code is not cut to a whole number: half a unit above an existing company finds no row
    // and gives an empty text, not that company's name.
    EXPECT_EQ(BuscaRazaoSocial(codigo + 0.5), QString());
}

TEST_F(RotinasDb, BuscaValorChaveAndBuscaRegistroChave)
{
    const double codigo = novaEmpresa(QStringLiteral("Frigorífico Sul"));
    const QString tabela = QStringLiteral("nuvra_fis.empresa");
    const QString chave = QStringLiteral("codigo_empresa");
    EXPECT_EQ(BuscaValorChave(tabela, QStringLiteral("razao_social"), chave, {}, Value(codigo)),
              Value("Frigorífico Sul"));
    // The same key is passed as a whole number here and as a double above, and both find the row.
    EXPECT_EQ(BuscaValorChave(tabela,
                              QStringLiteral("razao_social"),
                              chave,
                              QStringLiteral("uf = 'SP'"),
                              Value(qint64(codigo))),
              Value("Frigorífico Sul"));
    // The extra condition is added to the key and does not replace it: the company exists, but
    // with SP as its state, so nothing is found.
    EXPECT_TRUE(BuscaValorChave(tabela,
                                QStringLiteral("razao_social"),
                                chave,
                                QStringLiteral("uf = 'RS'"),
                                Value(codigo))
                    .isNull());
    // A null column and an absent row both come back as null here. A caller who must tell them
    // apart needs `BuscaRegistroChave`, whose result is empty only when no row was found.
    EXPECT_TRUE(
        BuscaValorChave(tabela, QStringLiteral("nome_fantasia"), chave, {}, Value(codigo)).isNull());
    EXPECT_TRUE(BuscaValorChave(tabela, QStringLiteral("razao_social"), chave, {}, Value(codigo + 1))
                    .isNull());

    const auto registro = BuscaRegistroChave(tabela,
                                             QStringLiteral("razao_social, nome_fantasia, uf"),
                                             chave,
                                             {},
                                             Value(codigo));
    ASSERT_TRUE(registro.has_value());
    ASSERT_EQ(registro->size(), 3u);
    // Lowered before comparing, so the test does not depend on the case in which field names are
    // reported.
    EXPECT_EQ((*registro)[0].name.toLower(), QStringLiteral("razao_social"));
    EXPECT_EQ((*registro)[0].value, Value("Frigorífico Sul"));
    EXPECT_TRUE((*registro)[1].value.isNull());
    EXPECT_EQ((*registro)[1].value.toString(), QString());
    EXPECT_EQ((*registro)[2].value, Value("SP"));
    EXPECT_FALSE(
        BuscaRegistroChave(tabela, QStringLiteral("uf"), chave, {}, Value(codigo + 1)).has_value());
}

TEST_F(RotinasDb, BuscaValorChaveSendsTheConditionOnlyWhenThereIsOne)
{
    // Gets at the SQL that was really sent: the unknown column makes the server refuse the
    // statement, and the error carries its text.
    auto textoEnviado = [](const QString &condicao) {
        try {
            BuscaValorChave(QStringLiteral("nuvra_fis.empresa"),
                            QStringLiteral("coluna_que_nao_existe"),
                            QStringLiteral("codigo_empresa"),
                            condicao,
                            Value(1));
        } catch (const erp::db::DbError &e) {
            return e.sql();
        }
        ADD_FAILURE() << "the statement did not fail";
        return QString();
    };
    EXPECT_FALSE(textoEnviado({}).contains(QLatin1Char('\n')));
    // The condition goes on a line of its own in parentheses, so an `or` inside it cannot widen
    // the match on the key.
    EXPECT_TRUE(
        textoEnviado(QStringLiteral("uf = 'SP'")).endsWith(QStringLiteral("\nAND (uf = 'SP')")));
}

TEST_F(RotinasDb, NamesThatAreNotPlainIdentifiersAreRefusedBeforeAnySql)
{
    const QString mal = QStringLiteral("nuvra_fis.empresa; delete from nuvra_fis.empresa");
    const QString bom = QStringLiteral("nuvra_fis.empresa");
    const QString col = QStringLiteral("razao_social");
    // Table, result column, key column and column list are tried in turn, with the other names
    // valid, so each refusal is due to the one bad name.
    EXPECT_THROW(BuscaConfig(QStringLiteral("1 from pg_roles --")), erp::Error);
    EXPECT_THROW(BuscaValorChave(mal, col, QStringLiteral("codigo_empresa"), {}, Value(1)),
                 erp::Error);
    EXPECT_THROW(BuscaValorChave(bom, QStringLiteral("(select 1)"), col, {}, Value(1)), erp::Error);
    EXPECT_THROW(BuscaValorChave(bom, col, QStringLiteral("1=1 or x"), {}, Value(1)), erp::Error);
    EXPECT_THROW(BuscaRegistroChave(bom, QStringLiteral("uf, 1) --"), col, {}, Value(1)),
                 erp::Error);
    // The database error is caught first, so that a refusal by the server cannot be mistaken for
    // the one that must come before any SQL.
    try {
        BuscaConfig(QStringLiteral("x y"));
        FAIL() << "accepted";
    } catch (const erp::db::DbError &) {
        FAIL() << "reached the database";
    } catch (const erp::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"x y\""))) << e.what();
    }
    // A plain name still gets its value on the same connection after all the refusals.
    EXPECT_EQ(BuscaConfig(QStringLiteral("codigo_pais_empresa")), Value(1058.0));
}

TEST_F(RotinasDb, ProximoSequencial)
{
    // Spaces around the name and its case do not matter: both spellings reach one sequence, and
    // the second call gives the next number.
    const double primeiro = ProximoSequencial(QStringLiteral(" nuvra.sq_preferencia_usuario "));
    EXPECT_EQ(ProximoSequencial(QStringLiteral("NUVRA.SQ_PREFERENCIA_USUARIO")), primeiro + 1);
    // The second name holds a quote and a further statement, yet gives the same message as a
    // sequence that is merely unknown, with the name repeated in it.
    for (const char *nome : {"nuvra.sq_que_nao_existe", "x'); drop table y; --"}) {
        SCOPED_TRACE(nome);
        try {
            ProximoSequencial(QString::fromUtf8(nome));
            FAIL() << "no error";
        } catch (const erp::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Sequence ") + QString::fromUtf8(nome).trimmed()
                          + QStringLiteral(" não existe!"));
        }
    }
}

TEST_F(RotinasDb, InsereClausulaInBindsEachTypeIntoItsColumn)
{
    const int chave = 41;
    LimpaClausulaIn(chave);
    // A row under another key, which must outlive both clearings of key 41.
    sql(QStringLiteral("insert into nuvra.clausula_in (chave, numero) values (42, 1)"));
    const QDateTime momento(QDate(2024, 3, 5), QTime(14, 30, 15));
    InsereClausulaIn(chave, Value(7));
    InsereClausulaIn(chave, Value(1234.5678));
    InsereClausulaIn(chave, Value(momento));
    // A date without a time is stored as midnight. It is later than `momento`, so the checks below
    // find it as the maximum and the other as the minimum.
    InsereClausulaIn(chave, Value(QDate(2024, 12, 1)));
    // The quote, comma and decimal point show that the text arrives as one value, neither split
    // nor read as a number.
    InsereClausulaIn(chave, Value(QStringLiteral("O'Brien, 1.5")));
    // Null and binary values have no column to go to and are refused with a message; the count of
    // five below shows that they left no row.
    for (const Value &recusado : {Value(), Value(QByteArray("x"))}) {
        try {
            InsereClausulaIn(chave, recusado);
            ADD_FAILURE() << "accepted";
        } catch (const erp::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    EXPECT_EQ(sql(QStringLiteral("select count(*) from nuvra.clausula_in where chave = 41")),
              Value(5));
    // `string_agg` skips nulls, so just the two numbers appear and the rows with dates or text add
    // nothing to `numero`.
    EXPECT_EQ(sql(QStringLiteral("select string_agg(numero::text, ';' order by numero) "
                                 "from nuvra.clausula_in where chave = 41")),
              Value("7;1234.5678"));
    EXPECT_EQ(sql(QStringLiteral("select min(data) from nuvra.clausula_in where chave = 41")),
              Value(momento));
    EXPECT_EQ(sql(QStringLiteral("select max(data) from nuvra.clausula_in where chave = 41")),
              Value(QDateTime(QDate(2024, 12, 1), QTime(0, 0))));
    EXPECT_EQ(sql(QStringLiteral("select caracter from nuvra.clausula_in "
                                 "where chave = 41 and caracter is not null")),
              Value("O'Brien, 1.5"));

    LimpaClausulaIn(chave);
    EXPECT_EQ(sql(QStringLiteral("select count(*) from nuvra.clausula_in where chave = 41")),
              Value(0));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from nuvra.clausula_in where chave = 42")),
              Value(1));
}

TEST_F(RotinasDb, EntidadeAtivaAndValidaCategoriaPedido)
{
    const double entidade = double(erp::test::uniqueKey(conn()));
    // `ativa` starts as null, which has to count as inactive. An unknown entity gives 0 as well,
    // so the result cannot tell the two apart.
    sql(QStringLiteral("insert into nuvra_ven.entidade (id_entidade, codigo_entidade, nome, ativa) "
                       "values ($1, $1, 'Cliente', null)"),
        {Value(entidade)});
    EXPECT_EQ(EntidadeAtiva(entidade), 0);
    sql(QStringLiteral("update nuvra_ven.entidade set ativa = 1 where id_entidade = $1"),
        {Value(entidade)});
    EXPECT_EQ(EntidadeAtiva(entidade), 1);
    EXPECT_EQ(EntidadeAtiva(entidade + 1), 0);

    const double categoria = double(erp::test::uniqueKey(conn()));
    sql(QStringLiteral("insert into nuvra_ven.categoria_pedido "
                       "(sequencial_categoria_pedido, descricao, operacao, ativa) "
                       "values ($1, 'Venda', 'V', 1), ($1 + 1, 'Velha', 'V', 0)"),
        {Value(categoria)});
    // Zero is accepted without a message, unlike the unknown code further down.
    EXPECT_TRUE(ValidaCategoriaPedido(0));
    EXPECT_TRUE(ValidaCategoriaPedido(categoria));
    EXPECT_TRUE(m_dialogs.messages().isEmpty());

    struct Caso
    {
        double categoria;
        const char *texto;
        erp::ui::Icon icone;
    };
    // The key plus 1 was stored as inactive and the key plus 2 was not stored at all; both are
    // refused, but with different texts and icons.
    const Caso recusas[] = {
        {categoria + 1, "Atenção! Esta categoria está desativada!", erp::ui::Icon::Error},
        {categoria + 2, "Categoria não cadastrada!", erp::ui::Icon::Warning},
    };
    for (const Caso &c : recusas) {
        SCOPED_TRACE(c.texto);
        EXPECT_FALSE(ValidaCategoriaPedido(c.categoria));
        EXPECT_EQ(m_dialogs.lastMessage().text, QString::fromUtf8(c.texto));
        EXPECT_EQ(m_dialogs.lastMessage().caption, QStringLiteral("Atenção"));
        EXPECT_EQ(m_dialogs.lastMessage().icon, c.icone);
    }
}

TEST_F(RotinasDb, LogotipoEmpresaIsNullWhenMissingAndAnImageWhenStored)
{
    const double codigo = novaEmpresa(QStringLiteral("Com Logo"));
    // `LogotipoEmpresa` takes no argument and works on the session's current company, so this has
    // to come before each look at the image.
    sql(QStringLiteral("select nuvra.pkg_nuvra__set_empresa($1)"), {Value(codigo)});
    EXPECT_TRUE(LogotipoEmpresa().isNull());

    // Width and height differ, so the size check would also notice an image with its sides
    // swapped.
    QImage imagem(4, 3, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    sql(QStringLiteral("update nuvra_fis.empresa set logotipo = $2 where codigo_empresa = $1"),
        {Value(codigo), Value(png)});
    EXPECT_EQ(LogotipoEmpresa().size(), QSize(4, 3));

    // Bytes that are no image give a null image, the same answer as for a company without one, and
    // no error.
    sql(QStringLiteral("update nuvra_fis.empresa set logotipo = 'not a picture' "
                       "where codigo_empresa = $1"),
        {Value(codigo)});
    EXPECT_TRUE(LogotipoEmpresa().isNull());
}

TEST_F(RotinasDb, RegistroAlteradoComparesNewAndOldValues)
{
    // No query, a closed one and one that is only being browsed all count as unchanged, so callers
    // need not test for these states first.
    EXPECT_FALSE(RegistroAlterado(nullptr));
    erp::db::Query Q(&DataBase());
    Q.setSql({QStringLiteral("select 1::numeric as a, 'x'::text as b, null::bytea as c")});
    Q.setCachedUpdates(true);
    EXPECT_FALSE(RegistroAlterado(&Q)); // closed
    Q.open();
    EXPECT_FALSE(RegistroAlterado(&Q)); // browse

    Q.edit();
    // Writing back the same value is not a change: the function compares old and new values and
    // does not just ask whether a field was assigned.
    Q.fieldByName(QStringLiteral("a")).setValue(Q.fieldByName(QStringLiteral("a")).oldValue());
    Q.fieldByName(QStringLiteral("b")).setValue(Value("x"));
    EXPECT_FALSE(RegistroAlterado(&Q));
    Q.fieldByName(QStringLiteral("b")).setValue(Value("y"));
    EXPECT_TRUE(RegistroAlterado(&Q));
    Q.cancel();

    Q.edit();
    Q.fieldByName(QStringLiteral("c")).setValue(Value(QByteArray("blob")));
    EXPECT_TRUE(RegistroAlterado(&Q));
    Q.cancel();

    // A new row counts as unchanged until a field gets a value, so an insertion left blank does
    // not look like work to be saved.
    Q.insert();
    EXPECT_FALSE(RegistroAlterado(&Q));
    Q.fieldByName(QStringLiteral("b")).setValue(Value("novo"));
    EXPECT_TRUE(RegistroAlterado(&Q));
    Q.cancel();
}

TEST_F(RotinasDb, ExportFileChooser)
{
    QTemporaryDir pasta;
    const QString existente = pasta.filePath(QStringLiteral("existe.xlsx"));
    // Leaves an empty file behind, so that choosing this name brings up the question about
    // replacing it.
    QFile(existente).open(QIODevice::WriteOnly);

    // An empty name stands for a cancelled chooser. Refusing to replace a file, as below, gives
    // the same empty result, so callers have one case to handle.
    m_dialogs.pushFileName(QString());
    EXPECT_EQ(SelecionaArquivoExportacao(), QString());
    m_dialogs.pushFileName(existente);
    m_dialogs.pushAnswer(erp::ui::Result::No);
    EXPECT_EQ(SelecionaArquivoExportacao(), QString());
    EXPECT_EQ(m_dialogs.lastMessage().text,
              QStringLiteral("Arquivo já existe. Deseja substituí-lo?"));
    m_dialogs.pushFileName(existente);
    m_dialogs.pushAnswer(erp::ui::Result::Yes);
    EXPECT_EQ(SelecionaArquivoExportacao(), existente);
    ASSERT_FALSE(m_dialogs.fileRequests().isEmpty());
    EXPECT_EQ(m_dialogs.fileRequests().last().title, QStringLiteral("Exportar dados do grid"));

    QStandardItemModel modelo(2, 2);
    modelo.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    modelo.setData(modelo.index(0, 0), 1);
    modelo.setData(modelo.index(0, 1), QStringLiteral("Ana"));
    QTableView grade;
    grade.setModel(&modelo);

    // A typed name without extension gets the chooser's default one, which no export takes.
    const QString semExtensao = pasta.filePath(QStringLiteral("lista"));
    m_dialogs.pushFileName(semExtensao);
    try {
        ExportaGridExcel(&grade);
        FAIL() << "exported";
    } catch (const erp::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Extensão de arquivo não suportada!"));
    }
    EXPECT_FALSE(QFile::exists(semExtensao + QStringLiteral(".Null")));

    // The extension is recognised whatever its case.
    const QString xlsx = pasta.filePath(QStringLiteral("grade.XLSX"));
    m_dialogs.pushFileName(xlsx);
    ExportaGridExcel(&grade);
    EXPECT_TRUE(QFileInfo(xlsx).size() > 0);
    EXPECT_EQ(m_dialogs.lastMessage().text, QStringLiteral("Exportação do grid concluída."));
}

// --- per-user preferences ---------------------------------------------------------------------

class PreferenciasDb : public FrameDbTest
{
protected:
    void SetUp() override
    {
        FrameDbTest::SetUp();
        // A, then B inside a panel, then C inside a box inside that panel: the walk's order.
        grupo = new QGroupBox(&janela);
        grupo->setObjectName(QStringLiteral("GroupBox1"));
        a = caixa(grupo, "CheckBoxA");
        auto *painel = new QFrame(grupo);
        b = caixa(painel, "CheckBoxB");
        auto *interno = new QGroupBox(painel);
        c = caixa(interno, "CheckBoxC");
        // A form name of its own for each test keeps its row and its file apart from those of
        // other tests and of real windows.
        formulario = QStringLiteral("F_Preferencias_%1").arg(erp::test::uniqueKey(conn()));
    }

    static QCheckBox *caixa(QWidget *pai, const char *nome)
    {
        auto *c = new QCheckBox(pai);
        // The name matters: it becomes the section under which the box's state is stored.
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    }
    void marca(bool va, bool vb, bool vc)
    {
        a->setChecked(va);
        b->setChecked(vb);
        c->setChecked(vc);
    }
    QString arquivoIni() const
    {
        // Joined without a separator because the folder's path already ends in a slash.
        return DiretorioTemporario() + formulario + QStringLiteral(".INI");
    }
    QByteArray arquivo() const
    {
        QFile f(arquivoIni());
        // The marker differs from an empty array, so a file that was never written cannot pass for
        // one written empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QWidget janela;
    QGroupBox *grupo = nullptr;
    QCheckBox *a = nullptr;
    QCheckBox *b = nullptr;
    QCheckBox *c = nullptr;
    QString formulario;
};

TEST_F(PreferenciasDb, RoundTripThroughNestedBoxes)
{
    marca(true, false, true);
    SalvaPreferenciaUsuario(formulario, grupo);
    // One section for each box in the order of the walk, with CRLF line ends and a blank line
    // after each; both the row and the file must match it byte for byte.
    const QByteArray esperado = "[CheckBoxA]\r\nChecked=True\r\n\r\n"
                                "[CheckBoxB]\r\nChecked=False\r\n\r\n"
                                "[CheckBoxC]\r\nChecked=True\r\n\r\n";
    EXPECT_EQ(sql(QStringLiteral("select preferencia from nuvra.preferencia_usuario "
                                 "where username = session_user and form = $1"),
                  {Value(formulario)})
                  .toBytes(),
              esperado);

    // Every box is turned to the opposite of its saved state, so loading has to change all three
    // for the test to pass.
    marca(false, true, false);
    CarregaPreferenciaUsuario(formulario, grupo);
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(arquivo(), esperado);

    // A second save replaces the row.
    marca(false, false, false);
    SalvaPreferenciaUsuario(formulario, grupo);
    EXPECT_EQ(sql(QStringLiteral("select count(*) from nuvra.preferencia_usuario "
                                 "where username = session_user and form = $1"),
                  {Value(formulario)}),
              Value(1));
    // All boxes are checked first, so finding them unchecked can only come from the second save,
    // not the first.
    marca(true, true, true);
    CarregaPreferenciaUsuario(formulario, grupo);
    EXPECT_FALSE(a->isChecked() || b->isChecked() || c->isChecked());
}

TEST_F(PreferenciasDb, WithoutARowBoxesStayAndAnEmptyFileIsWritten)
{
    marca(true, false, true);
    CarregaPreferenciaUsuario(formulario, grupo);
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(arquivo(), QByteArray());
}

TEST_F(PreferenciasDb, ValuesAreReadAsBooleanTextsAndUnreadableOnesAreSkipped)
{
    // Section and key names match in any case, 0 reads as false and TRUE as true. "talvez" is no
    // boolean, so CheckBoxB has to keep the state it had.
    sql(QStringLiteral("insert into nuvra.preferencia_usuario (username, form, preferencia) "
                       "values (session_user, $1, $2)"),
        {Value(formulario),
         Value(QByteArray("[checkboxa]\r\nchecked=0\r\n[CheckBoxB]\r\nChecked=talvez\r\n"
                          "[CheckBoxC]\r\nChecked=TRUE\r\n"))});
    // A and C start opposite to their stored values and must change; B starts checked and must
    // stay so.
    marca(true, true, false);
    CarregaPreferenciaUsuario(formulario, grupo);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(c->isChecked());
}

TEST_F(PreferenciasDb, TheTemporaryFolderIsPrivateAndNeverAForeignLink)
{
    const QString pasta = DiretorioTemporario();
    EXPECT_TRUE(pasta.endsWith(QLatin1Char('/')));
    struct stat info
    {};
    ASSERT_EQ(stat(QFile::encodeName(pasta).constData(), &info), 0);
    // The mask drops the bits for the file type; what remains must give access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    QDir(pasta).removeRecursively();
    QTemporaryDir outro;
    // A link to another folder takes the place of the real one. The path loses its final slash
    // first, because a link cannot be created under a name that ends in one.
    ASSERT_TRUE(QFile::link(outro.path(), pasta.chopped(1)));
    EXPECT_THROW(DiretorioTemporario(), erp::Error);
    // Nothing may have been created through the link before the refusal.
    EXPECT_TRUE(QDir(outro.path()).isEmpty());
}

// The preferences are in hand once read: a copy that cannot be written (no private folder, or a
// folder where the file should be) still leaves the boxes as the user saved them.
TEST_F(PreferenciasDb, AnUnwritableFileStillSetsTheBoxes)
{
    marca(false, true, false);
    SalvaPreferenciaUsuario(formulario, grupo);
    const QString pasta = DiretorioTemporario();

    // Creates a folder under the file's own name, so that opening it for writing fails while the
    // temporary folder itself is in order.
    ASSERT_TRUE(QDir().mkpath(arquivoIni()));
    marca(true, false, true);
    EXPECT_NO_THROW(CarregaPreferenciaUsuario(formulario, grupo));
    EXPECT_FALSE(a->isChecked() || c->isChecked());
    EXPECT_TRUE(b->isChecked());

    // The second way to fail: the whole temporary folder becomes a link, which
    // `DiretorioTemporario` refuses with an error. Loading must absorb it and still set the boxes
    // from the row.
    QDir(pasta).removeRecursively();
    QTemporaryDir outro;
    ASSERT_TRUE(QFile::link(outro.path(), pasta.chopped(1)));
    marca(true, false, true);
    EXPECT_NO_THROW(CarregaPreferenciaUsuario(formulario, grupo));
    EXPECT_FALSE(a->isChecked() || c->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(QDir(outro.path()).isEmpty());
}

TEST_F(PreferenciasDb, AMissingTemporaryFolderFallsBackToTheSystems)
{
    QTemporaryDir trabalho;
    const QString anterior = QDir::currentPath();
    // Works from an empty folder, so anything created by mistake under a relative path would show
    // up in the last check.
    ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
    qputenv("TMPDIR", QFile::encodeName(trabalho.filePath(QStringLiteral("nao_existe"))));
    const QString pasta = DiretorioTemporario();
    // Goes back before the checks, so that a failed one cannot leave the process in a folder that
    // is about to be deleted.
    QDir::setCurrent(anterior);
    EXPECT_TRUE(pasta.startsWith(QStringLiteral("/tmp/nuvra-"))) << qPrintable(pasta);
    EXPECT_TRUE(QDir(trabalho.path()).isEmpty());
}

// Another session of the same user saves the same window's preferences at the same moment: the
// later save waits for the first and replaces its row.
TEST_F(PreferenciasDb, TwoSessionsSavingOnePreferenceNeverCollide)
{
    erp::test::Connection outra(erp::test::connect());
    // The insert below stays uncommitted, so a save of the same user and form from our session has
    // to wait until this transaction ends.
    PQclear(PQexec(outra.get(), "begin"));
    erp::test::execOn(outra.get(),
                      QStringLiteral("insert into nuvra.preferencia_usuario (username, form) "
                                     "values (session_user, $1)"),
                      {Value(formulario)});
    // The other session commits once ours waits on its row.
    const int nossa = PQbackendPID(conn());
    std::thread confirma([&] {
        // A separate connection with no transaction begun on it: within one, PostgreSQL would keep
        // repeating its first picture of `pg_stat_activity`.
        erp::test::Connection vigia(erp::test::connect());
        // Polls for at least 10 seconds (500 times 20 ms) and then commits in any case, so a save
        // that waits on the row is not held for good.
        for (int i = 0; i < 500; ++i) {
            if (erp::test::execOn(vigia.get(),
                                  QStringLiteral("select count(*) from pg_stat_activity "
                                                 "where pid = $1 and wait_event_type = 'Lock'"),
                                  {Value(nossa)})
                == Value(1))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        PQclear(PQexec(outra.get(), "commit"));
    });
    marca(true, false, true);
    EXPECT_NO_THROW(SalvaPreferenciaUsuario(formulario, grupo));
    // The thread uses `outra` for its commit, so it must have finished before this side sends
    // anything on that connection.
    confirma.join();
    marca(false, true, false);
    CarregaPreferenciaUsuario(formulario, grupo);
    // The other session stored no preference, so these states can only come from our save having
    // replaced its row.
    EXPECT_TRUE(a->isChecked() && c->isChecked());
    EXPECT_FALSE(b->isChecked());

    // Our open transaction still holds the row it changed. Without the rollback first, the delete
    // on the other connection would wait for a lock that this same thread would never release.
    DataBase().rollback();
    erp::test::execOn(outra.get(),
                      QStringLiteral("delete from nuvra.preferencia_usuario "
                                     "where username = session_user and form = $1"),
                      {Value(formulario)});
}
