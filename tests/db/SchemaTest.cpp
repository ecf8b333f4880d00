// The database side on its own: session-private tables, grants, the session package, error
// messages and the demo data. Each test process builds the schema from db/ in a database of its own,
// so the shared demo data and other tests' rows are never touched.

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Carries the SQLSTATE apart from the text, so that a test can compare the code without parsing a
// message that may be worded differently by server language.
struct SqlError : std::runtime_error
{
    // The base class is initialised before the member, so state is still whole when the message is
    // built and is moved from only afterwards. The statement is cut to 400 characters because
    // setup passes whole schema files as one statement text.
    SqlError(std::string state, const std::string &message, const std::string &sql)
        : std::runtime_error(state + ": " + message + "\n  in: " + sql.substr(0, 400))
        , sqlState(std::move(state))
    {}
    std::string sqlState;
};

using Row = std::vector<std::optional<std::string>>;

/// One connection; what is not given comes from libpq's PG* environment.
class Pg
{
public:
    // An argument left empty adds no entry at all, which is what lets libpq fall back to its
    // environment. A user name passed here is a connection parameter, not SQL, so its case is
    // kept: "VENDAS" means the role spelled in capitals.
    explicit Pg(const std::string &dbname = {}, const std::string &user = {})
    {
        std::vector<const char *> keys;
        std::vector<const char *> values;
        if (!dbname.empty()) {
            keys.push_back("dbname");
            values.push_back(dbname.c_str());
        }
        if (!user.empty()) {
            keys.push_back("user");
            values.push_back(user.c_str());
        }
        // libpq reads both arrays in step until it meets a null keyword, so this entry must come
        // last.
        keys.push_back(nullptr);
        values.push_back(nullptr);
        // The handle is owned before its status is looked at: libpq returns one even for a failed
        // connection, and the throw below then still releases it through m_conn. The final 0 keeps
        // dbname a plain name rather than a connection string to be expanded.
        m_conn.reset(PQconnectdbParams(keys.data(), values.data(), 0));
        if (PQstatus(m_conn.get()) != CONNECTION_OK)
            throw std::runtime_error("cannot connect: " + std::string(PQerrorMessage(m_conn.get())));
    }

    /// Runs one or more statements without parameters.
    void run(const std::string &sql) { check(PQexec(m_conn.get(), sql.c_str()), sql); }

    // Takes exactly one statement, since the parameter protocol accepts no more; several
    // statements in one text have to go through run(). Parameters are sent as text with their
    // types left to the server, and results come back as text too, so callers compare with "t",
    // "0" or "1,2". A null parameter cannot be passed this way.
    std::vector<Row> rows(const std::string &sql, const std::vector<std::string> &params = {})
    {
        std::vector<const char *> values;
        for (const std::string &p : params)
            values.push_back(p.c_str());
        PGresult *res = PQexecParams(m_conn.get(),
                                     sql.c_str(),
                                     static_cast<int>(values.size()),
                                     nullptr,
                                     values.data(),
                                     nullptr,
                                     nullptr,
                                     0);
        // The result is kept on success because the loops below read from it. On failure check()
        // has already freed it before throwing, so there is nothing left to release here.
        check(res, sql, false);
        std::vector<Row> out;
        for (int r = 0; r < PQntuples(res); ++r) {
            Row row;
            // PQgetvalue gives an empty string for null as well, so null has to be asked for
            // separately; tests rely on the difference between nullopt and "".
            for (int c = 0; c < PQnfields(res); ++c)
                row.push_back(PQgetisnull(res, r, c)
                                  ? std::nullopt
                                  : std::optional<std::string>(PQgetvalue(res, r, c)));
            out.push_back(std::move(row));
        }
        PQclear(res);
        return out;
    }

    /// The first column of the first row; nullopt for null or no row.
    std::optional<std::string> value(const std::string &sql,
                                     const std::vector<std::string> &params = {})
    {
        const std::vector<Row> r = rows(sql, params);
        return r.empty() || r[0].empty() ? std::nullopt : r[0][0];
    }

    /// The SQLSTATE a statement fails with; empty when it succeeds.
    std::string failure(const std::string &sql)
    {
        // A statement that succeeds keeps its effect, so a caller probing a write has to wrap the
        // call in its own transaction and roll back.
        try {
            run(sql);
        } catch (const SqlError &e) {
            return e.sqlState;
        }
        return {};
    }

    // The server process behind this connection, not the test process; it is the first part of the
    // key under which session rows are stored.
    int pid() const { return PQbackendPID(m_conn.get()); }

private:
    // Takes over the result: it is freed on failure whatever clear says, and on success unless the
    // caller asked to keep it. Only the two success statuses pass, so a text without a statement,
    // such as a file of comments alone, counts as a failure too.
    void check(PGresult *res, const std::string &sql, bool clear = true)
    {
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // Copied before PQclear: the field points into the result.
            const char *field = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            // The field is null when the error carries no SQLSTATE, and a std::string must not be
            // built from a null pointer.
            std::string state = field ? field : "";
            const std::string message = PQresultErrorMessage(res);
            PQclear(res);
            throw SqlError(std::move(state), message, sql);
        }
        if (clear)
            PQclear(res);
    }

    // PGconn is an opaque type that only libpq can release, so the default delete would not do.
    // Owning it through unique_ptr also makes Pg movable but not copyable, which keeps a
    // connection from being closed twice.
    struct Finish
    {
        void operator()(PGconn *c) const { PQfinish(c); }
    };
    std::unique_ptr<PGconn, Finish> m_conn;
};

// Reads everything at once, since run() needs the complete text of a schema file. An unreadable
// path throws, which during setup ends up in s_setupError with the path in it.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The files apply.sql includes, in its order.
std::vector<std::string> filesOfApply()
{
    // The directory is a macro holding a string literal and must be defined when this is compiled.
    const std::string dir = NUVRA_DB_DIR;
    std::istringstream apply(readFile(dir + "/apply.sql"));
    // \i is a command of psql that the server does not know, so the list is picked out here and
    // each file is sent separately. A line "\i tables.sql" yields "tables.sql"; a commented-out
    // line does not match, because only blanks may stand before the backslash, and neither does
    // \ir, because a blank must follow the i. Other content of apply.sql is ignored, so a
    // statement written directly there would not reach the test database.
    const std::regex include(R"(^\s*\\i\s+(\S+))");
    std::vector<std::string> files;
    std::smatch m;
    for (std::string line; std::getline(apply, line);)
        if (std::regex_search(line, m, include))
            files.push_back(dir + "/" + m[1].str());
    return files;
}

/// Check digits of a CNPJ (14 digits).
bool cnpjValido(const std::string &cnpj)
{
    // Punctuation is refused rather than stripped. This also keeps the digit arithmetic and the
    // fixed indexes below within range.
    if (cnpj.size() != 14 || cnpj.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // One weight table serves both check digits. The first uses entries 1 to 12, starting at
    // weight 5; the second covers one more digit and uses entries 0 to 12, starting at 6. The
    // index i + 1 - digito makes that shift.
    const int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int digito = 0; digito < 2; ++digito) {
        const int n = 12 + digito;
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += (cnpj[i] - '0') * pesos[i + 1 - digito];
        // For 112223330001 the first sum is 102, remainder 3, digit 8. With that 8 included the
        // second sum is 120, remainder 10, digit 1, so 11222333000181 passes. Remainders 0 and 1
        // map to 0 because 11 and 10 would not fit in one digit.
        const int resto = soma % 11;
        if (cnpj[n] - '0' != (resto < 2 ? 0 : 11 - resto))
            return false;
    }
    return true;
}

// The requested number of order items and the seed. Setup and the tests that regenerate the data
// share this call, so that a test can put back what the others expect.
const char *const DemoCall = "select nuvra_demo.generate(3000, 7)";

// One database serves the whole suite, so tests see what earlier ones committed. A test that
// changes the demo data or adds rows to shared tables has to restore them before it ends, or
// checks made over all rows will fail elsewhere.
class Schema : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes running side by side apart. Ids are reused, though,
        // so a database of the same name may remain from an earlier run and is dropped first.
        s_name = "nuvra_schema_test_" + std::to_string(getpid());
        // An error is stored instead of thrown, so that each test reports the real cause through
        // SetUp().
        try {
            Pg admin;
            // Drop and create go out as separate calls because neither may run inside a
            // transaction block, and several statements in one PQexec form an implicit one.
            admin.run("drop database if exists " + s_name + " with (force)");
            // template0 is the pristine template, so objects someone added to template1 on this
            // server cannot slip into the schema under test.
            admin.run("create database " + s_name + " template template0");
            Pg db(s_name);
            // Holds for this connection only, which is why all files are run on the same one.
            // Without it libpq would print the notices of the schema scripts to stderr.
            db.run("set client_min_messages = warning");
            // The order matters, as later files may build on objects of earlier ones. The first
            // failing file ends the loop and leaves the database incomplete, which SetUp() then
            // reports.
            for (const std::string &file : filesOfApply())
                db.run(readFile(file));
            db.run(DemoCall);
        } catch (const std::exception &e) {
            s_setupError = e.what();
        }
    }

    // Connects to the default database because a session cannot drop the one it is in; force ends
    // any session still attached to it.
    static void TearDownTestSuite()
    {
        try {
            Pg admin;
            admin.run("drop database if exists " + s_name + " with (force)");
        } catch (const std::exception &) {
            // a database left behind costs nothing but its name
        }
    }

    // A fatal assertion in SetUp() makes the framework skip the test body, so no test runs against
    // a half-built schema.
    void SetUp() override { ASSERT_TRUE(s_setupError.empty()) << s_setupError; }

    // With no user the connection has the identity that built the schema, and so may read base
    // tables and run the generator; with a user it has that role's rights. Every call opens a new
    // server session, which the session-table tests depend on.
    static Pg connect(const std::string &user = {}) { return Pg(s_name, user); }

    static std::string s_name;
    static std::string s_setupError;
};

std::string Schema::s_name;
std::string Schema::s_setupError;

// Rows of the tables the demo fills, as one checksum.
const char *const DemoChecksum
    = "select md5(string_agg(t, '|' order by t)) from ("
      " select 'p' || x::text as t from nuvra_ven.pedido x"
      " union all select 'i' || x::text from nuvra_ven.item_pedido x"
      " union all select 'c' || x::text from nuvra_fin.cliente x"
      " union all select 'r' || x::text from nuvra_fin.cliente_representante x"
      " union all select 'n' || x::text from nuvra_mat.nota_saida x"
      " union all select 's' || x::text from nuvra_ven.item_saida_produto x"
      " union all select 'd' || x::text from nuvra_mat.nota_saida_desconto x"
      " union all select 'e' || x::text from nuvra_mat.item_entrada x) q";

// The checksum sorts the rows' text before hashing, so physical row order does not affect it, and
// a letter in front of each row tells the tables apart.
TEST_F(Schema, DemoIsTheSameForASeedWhateverThePlans)
{
    Pg db = connect();
    const auto first = db.value(DemoChecksum);
    // Aggregating no rows gives null, so this also rejects empty tables, for which the final
    // comparison would hold trivially.
    ASSERT_TRUE(first);

    // Shows that the checksum reacts to the seed; otherwise the equality at the end would prove
    // little.
    db.run("select nuvra_demo.generate(3000, 8)");
    EXPECT_NE(db.value(DemoChecksum), first);

    // Pushes the planner to other join methods, and so to other row orders, which would change the
    // data if the generator drew its random values in whatever order rows arrive. The settings end
    // with this connection, and the call after them returns the demo to its usual seed for the
    // tests that follow.
    db.run("set enable_hashjoin = off; set enable_mergejoin = off; set enable_sort = off");
    db.run(DemoCall);
    EXPECT_EQ(db.value(DemoChecksum), first);
}

TEST_F(Schema, DemoKeepsOtherRowsAndRefusesToLeaveThemDangling)
{
    Pg db = connect();
    db.run(
        "insert into nuvra_fis.empresa (codigo_empresa, razao_social) values (900000001, 'Outra')");
    db.run(DemoCall);
    EXPECT_EQ(db.value(
                  "select razao_social from nuvra_fis.empresa where codigo_empresa = 900000001"),
              "Outra");

    // a row of someone else that points at a demo company
    db.run("insert into nuvra.empresa_usuario (id_empresa_usuario, username, codigo_empresa)"
           " values (900000002, 'SEMFUNC', 2)");
    // Counted before the refused call, so the comparison afterwards shows that the whole
    // generation was undone and not just its last step.
    const auto items = db.value("select count(*) from nuvra_ven.item_pedido");
    try {
        db.run(DemoCall);
        // This failure is not fatal, so the clean-up at the end of the test still runs.
        ADD_FAILURE() << "the demo deleted a company another row points at";
    } catch (const SqlError &e) {
        // The error has to name the table holding the foreign row, or nobody could tell what to
        // remove.
        EXPECT_NE(std::string(e.what()).find("nuvra.empresa_usuario"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(db.value("select count(*) from nuvra_ven.item_pedido"), items);
    EXPECT_EQ(db.value("select count(*) from nuvra_fis.empresa where codigo_empresa = 2"), "1");

    // Both rows must go. The first would make every later generation fail and would add company 2
    // to those SEMFUNC may use, where another test expects only 1. The second was given just a
    // code and a name, while other tests check tax number and logo on every company.
    db.run("delete from nuvra.empresa_usuario where id_empresa_usuario = 900000002;"
           "delete from nuvra_fis.empresa where codigo_empresa = 900000001");
}

// The demo loads without per-row foreign key checks, so every reference is checked here.
TEST_F(Schema, DemoReferencesAllHold)
{
    Pg db = connect();
    // The keys come from the catalog, so a constraint added to the schema is covered without
    // touching this test. conkey[1] and confkey[1] are the first pair of columns, which is all
    // there is in a single-column key. The cast from regclass yields a name that is quoted and
    // qualified where needed and can be pasted into SQL.
    const auto keys = db.rows(
        "select k.conname, k.conrelid::regclass::text, a.attname, k.confrelid::regclass::text, "
        "af.attname"
        "  from pg_constraint k"
        "  join pg_attribute a on a.attrelid = k.conrelid and a.attnum = k.conkey[1]"
        "  join pg_attribute af on af.attrelid = k.confrelid and af.attnum = k.confkey[1]"
        " where k.contype = 'f'"
        "   and k.connamespace in (select oid from pg_namespace where nspname like 'nuvra%')");
    // Guards against a catalog query that finds too little, in which case the loop would pass
    // without checking much.
    ASSERT_GT(keys.size(), 30u);
    for (const Row &k : keys) {
        SCOPED_TRACE(*k[0]);
        // A null reference is allowed by a foreign key and therefore not counted as an orphan.
        const std::string orphans = "select count(*) from " + *k[1] + " c where c." + *k[2]
                                    + " is not null and not exists (select 1 from " + *k[3]
                                    + " p where p." + *k[4] + " = c." + *k[2] + ")";
        EXPECT_EQ(db.value(orphans), "0");
    }
}

TEST_F(Schema, DemoCnpjsHaveValidCheckDigits)
{
    Pg db = connect();
    // Head-office numbers may be missing and are filtered out. In the other three columns a null
    // is an error, reported as "null".
    const auto cnpjs = db.rows(
        "select cnpj from nuvra_fis.empresa"
        " union all select cgc from nuvra_fin.cliente"
        " union all select cgc_matriz from nuvra_fin.cliente where cgc_matriz is not null"
        " union all select cpf_cnpj from nuvra_ven.entidade");
    ASSERT_GT(cnpjs.size(), 100u);
    for (const Row &r : cnpjs)
        EXPECT_TRUE(r[0] && cnpjValido(*r[0])) << r[0].value_or("null");
    // The distinct count skips nulls, so a difference of 0 means that no number is repeated and
    // none is missing: 100 rows with one repeated number would give 1.
    EXPECT_EQ(db.value("select count(*) - count(distinct cgc) from nuvra_fin.cliente"), "0");
}

TEST_F(Schema, DemoHasWhatTheSummaryShows)
{
    struct Case
    {
        const char *name;
        const char *sql; // true when the data has it
    };
    // Each query returns one boolean. bool_and and bool_or give null over no rows, which reads as
    // nullopt and not "t", so an empty table fails its case. The order dates are compared with
    // fixed bounds, so the generator must not count back from the current day. In the head-office
    // case, characters 9 to 12 of the number are the branch, 0001 in 11222333000181. The case on
    // kept facts pairs EXCEPT with a row count, because EXCEPT alone would not notice missing
    // rows.
    const Case cases[] = {
        {"about the requested number of items",
         "select count(*) between 2600 and 3400 from nuvra_ven.item_pedido"},
        {"orders over the twelve months up to the reference day",
         "select min(data_emissao) >= '2025-12-01' and max(data_emissao) < '2026-12-01'"
         "   and count(distinct date_trunc('month', data_emissao)) = 12 from nuvra_ven.pedido"},
        {"invoiced orders, and only they, have a billing moment and an invoice",
         "select bool_and((situacao = 'F') = (data_faturamento is not null))"
         "   and bool_and(situacao <> 'F' or exists (select 1 from nuvra_mat.nota_saida n"
         "                                            where n.sequencial_pedido = "
         "p.sequencial_pedido))"
         "  from nuvra_ven.pedido p"},
        {"open, cancelled and invoiced orders",
         "select count(distinct situacao) >= 3 from nuvra_ven.pedido"},
        {"sales, shipments and other operations among the ordered categories",
         "select bool_or(c.operacao = 'V') and bool_or(c.operacao = 'R')"
         "   and bool_or(c.operacao not in ('V', 'R'))"
         "  from nuvra_ven.pedido p join nuvra_ven.categoria_pedido c using "
         "(sequencial_categoria_pedido)"},
        {"an inactive category", "select bool_or(ativa = 0) from nuvra_ven.categoria_pedido"},
        {"items sold by weight and by unit",
         "select bool_or(pr.codigo_unidade_medida = 'KG') and bool_or(pr.codigo_unidade_medida <> "
         "'KG')"
         "  from nuvra_ven.item_pedido i join nuvra_ven.produto pr using (sequencial_produto)"},
        {"IPI rates of zero and above zero",
         "select bool_or(coalesce(cf.aliquota_ipi, 0) = 0) and bool_or(cf.aliquota_ipi > 0)"
         "  from nuvra_ven.produto pr left join nuvra_fis.classificacao_fiscal cf"
         "    using (sequencial_classificacao_fiscal)"},
        {"a line with more than nine products",
         "select max(n) > 9 from (select count(*) n from nuvra_ven.produto group by "
         "sequencial_linha) x"},
        {"store networks under a head office",
         "select count(*) > 0 from nuvra_fin.cliente c where exists (select 1 from "
         "nuvra_fin.cliente m"
         "  where m.cgc = c.cgc_matriz and m.cgc_matriz is null and substr(m.cgc, 9, 4) = '0001')"},
        {"invoice discounts, IPI and freight",
         "select (select count(*) > 0 from nuvra_mat.nota_saida_desconto)"
         "   and (select sum(valor_ipi) > 0 and sum(valor_frete) > 0 from "
         "nuvra_ven.item_saida_produto)"},
        {"returns in the return view",
         "select count(*) > 0 and bool_and(devolucao_venda > 0) from nuvra_ven.v_devolucao_venda"},
        {"contractual discounts and billing substitutes on items",
         "select bool_or(desconto_contratual > 0) and bool_or(sequencial_produto_faturamento is "
         "not null)"
         "  from nuvra_ven.item_pedido"},
        {"agents paid over the table and agents who need an issued invoice",
         "select bool_or(t.composicao = 'O') and bool_or(r.faturar = 1)"
         "  from nuvra_fin.representante r left join nuvra_fin.tipo_comissao t using "
         "(id_tipo_comissao)"},
        {"orders with and without a sales team",
         "select bool_or(id_equipe_venda is null) and bool_or(id_equipe_venda is not null)"
         "  from nuvra_ven.pedido"},
        {"a region outside every group",
         "select bool_or(id_grupo_regiao_venda is null) from nuvra_fin.regiao_venda"},
        {"VENDAS sees some regions and teams; GERENTE sees them all; SEMFUNC has no staff row",
         "select (select visualizar_regioes = 0 and visualizar_pedidos = 0 from "
         "nuvra_rh.funcionario"
         "         where username = 'VENDAS')"
         "   and (select visualizar_regioes = 1 and visualizar_pedidos = 1 from "
         "nuvra_rh.funcionario"
         "         where username = 'GERENTE')"
         "   and not exists (select 1 from nuvra_rh.funcionario where username = 'SEMFUNC')"
         "   and (select count(*) between 1 and 13 from nuvra_fin.regiao_usuario where usuario = "
         "'VENDAS')"
         "   and (select count(*) between 1 and 5 from nuvra_ven.equipe_venda_usuario"
         "         where username = 'VENDAS')"
         "   and (select count(*) = 6 from nuvra_ven.equipe_venda_usuario where username = "
         "'GERENTE')"},
        {"orders VENDAS may see",
         "select count(*) > 0 from nuvra_ven.pedido p"
         " where p.sequencial_regiao_venda in (select sequencial_regiao_venda from "
         "nuvra_fin.regiao_usuario"
         "                                     where usuario = 'VENDAS')"
         "   and (p.id_equipe_venda is null or p.id_equipe_venda in"
         "        (select id_equipe_venda from nuvra_ven.equipe_venda_usuario where username = "
         "'VENDAS'))"
         "   and p.codigo_empresa in (select codigo_empresa from nuvra.empresa_usuario"
         "                             where username = 'VENDAS')"},
        {"the facts the summary adds up, kept for every item as they are worked out",
         "select count(*) = (select count(*) from nuvra_ven.item_pedido)"
         "   and not exists (select * from nuvra_ven.item_pedido_resumo"
         "                   except select * from nuvra_ven.v_item_pedido_resumo)"
         "  from nuvra_ven.item_pedido_resumo"},
        {"every company has a name, a logo and parameters",
         "select bool_and(e.razao_social <> '' and length(e.logotipo) > 8"
         "                and exists (select 1 from nuvra_ven.parametros p"
         "                             where p.codigo_empresa = e.codigo_empresa))"
         "  from nuvra_fis.empresa e"},
    };
    Pg db = connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db.value(c.sql), "t");
    }
}

TEST_F(Schema, SessionRowsAreSeenOnlyByTheirSession)
{
    // Both sessions use the same chave on purpose: only the session may keep their rows apart.
    Pg a = connect();
    Pg b = connect();
    a.run("insert into nuvra.clausula_in (chave, numero) values (1, 10)");
    b.run("insert into nuvra.clausula_in (chave, numero) values (1, 20)");
    a.run("insert into nuvra.nuvra_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', "
          "1)");

    // Rows an ended session left: one under a pid that session a now has (an earlier start), one
    // under a pid that is gone. Written straight into the base table with the purge held back.
    Pg admin = connect();
    // In replica mode ordinary triggers do not fire, so the insert below does not set off the
    // purge that would remove the very rows it plants. The setting needs elevated rights and
    // affects this connection alone.
    admin.run("set session_replication_role = replica");
    admin.run("insert into nuvra.clausula_in_sessao (sessao, chave, numero) values ('"
              + std::to_string(a.pid()) + ".1', 1, 30), ('4194305.1', 1, 40)");

    const std::string lista
        = "select string_agg(numero::text, ',' order by numero) from nuvra.clausula_in";
    // 30 sits under the same process id as session a, so its absence shows that the full session
    // key decides and not the id alone.
    EXPECT_EQ(a.value(lista), "10");
    EXPECT_EQ(b.value(lista), "20");
    EXPECT_EQ(a.value("select count(*) from nuvra.nuvra_session"), "1");
    EXPECT_EQ(b.value("select count(*) from nuvra.nuvra_session"), "0");

    a.run("delete from nuvra.clausula_in where chave = 1");
    // string_agg over no rows is null, hence nullopt and not an empty string.
    EXPECT_EQ(a.value(lista), std::nullopt);
    EXPECT_EQ(b.value(lista), "20");

    // A new session's first insert clears what ended sessions left, and nothing of live ones.
    Pg c = connect();
    // Before this insert the base table holds 20 from the live session b and 30 and 40 from ended
    // ones; a has deleted its 10. The purge takes 30 and 40, and the new row makes it 20 and 50.
    c.run("insert into nuvra.clausula_in (chave, numero) values (1, 50)");
    EXPECT_EQ(admin.value("select string_agg(numero::text, ',' order by numero)"
                          "  from nuvra.clausula_in_sessao"),
              "20,50");
}

// The purge judges sessions by an activity list read after their rows: a session that keeps the
// list it read at the start of its transaction must not take a younger session for an ended one.
TEST_F(Schema, PurgeNeverTakesAYoungerSessionForAnEndedOne)
{
    // The order of the steps is the test: the old session must fix its view of the activity before
    // the new one connects, and must make its first insert only after the new one has rows.
    Pg antiga = connect("VENDAS");
    antiga.run("begin");
    antiga.run("select count(*) from nuvra.clausula_in"); // reads the activity list once

    // A different user from the old session, since PostgreSQL hides most activity details of other
    // roles' sessions from an ordinary role, and missing details must not be taken for an ended
    // session.
    Pg nova = connect("GERENTE");
    nova.run("insert into nuvra.clausula_in (chave, numero) values (3, 1), (3, 2)");

    antiga.run("insert into nuvra.clausula_in (chave, numero) values (3, 9)"); // its first: purges
    antiga.run("commit");
    EXPECT_EQ(nova.value(
                  "select string_agg(numero::text, ',' order by numero) from nuvra.clausula_in"),
              "1,2");
    EXPECT_EQ(antiga.value("select string_agg(numero::text, ',') from nuvra.clausula_in"), "9");

    // Only the tables' own trigger purges: a user cannot wipe other sessions' rows at will.
    EXPECT_EQ(antiga.failure("select nuvra.limpa_sessoes_encerradas()"), "42501");
}

// Many sessions logging in at once, each leaving its hand-over rows and reading them back.
TEST_F(Schema, ConcurrentLoginsKeepTheirHandOverRows)
{
    // 16 threads with 20 logins each make 320 short sessions. A thread holds one connection at a
    // time, so the server must admit 16 of them together.
    constexpr int Sessoes = 16;
    constexpr int LoginsPorSessao = 20;
    // The threads only count and the assertions wait until after the joins. Lost rows and thrown
    // errors are kept apart because they point to different causes.
    std::atomic<int> perdidas{0};
    std::atomic<int> falhas{0};
    std::vector<std::thread> clientes;
    for (int s = 0; s < Sessoes; ++s) {
        // s is copied because the loop changes it while the thread runs; the counters can be taken
        // by reference because they outlive the joins.
        clientes.emplace_back([&, s] {
            for (int i = 0; i < LoginsPorSessao; ++i) {
                try {
                    // The connection closes at the end of each round, so its rows become leftovers
                    // that the first inserts of other threads purge while live sessions are
                    // writing theirs.
                    Pg sessao = connect(s % 2 ? "VENDAS" : "GERENTE");
                    sessao.run("insert into nuvra.nuvra_session (name, c_value, n_value) values"
                               " ('*BDE*USER NAME', 'VENDAS', 1), ('*BDE*LANGUAGE', '2', 2),"
                               " ('*BDE*SERVER NAME', 'nuvra', 3)");
                    // Fewer than three means that a purge took live rows, more that another
                    // session's rows became visible.
                    if (sessao.value("select count(*) from nuvra.nuvra_session") != "3")
                        ++perdidas;
                } catch (const std::exception &) {
                    // An exception leaving a thread's function would end the whole test process.
                    ++falhas;
                }
            }
        });
    }
    for (std::thread &t : clientes)
        t.join();
    EXPECT_EQ(falhas.load(), 0);
    EXPECT_EQ(perdidas.load(), 0);
}

// After SET ROLE the session's activity record belongs to another role; the rows stay the session's.
TEST_F(Schema, SessionRowsSurviveSetRole)
{
    Pg vendas = connect("VENDAS");
    vendas.run("insert into nuvra.clausula_in (chave, numero) values (2, 7)");
    // Needs the login role to be a member of nuvra_user. The insert after it has to land under the
    // same session key as the one before, so that both are read back together.
    vendas.run("set role nuvra_user");
    vendas.run("insert into nuvra.clausula_in (chave, numero) values (2, 8)");
    EXPECT_EQ(vendas.value(
                  "select string_agg(numero::text, ',' order by numero) from nuvra.clausula_in"),
              "7,8");
}

TEST_F(Schema, UsersReachTablesAndViewsButNotTheSessionBaseTables)
{
    Pg db = connect();
    // The second column marks the base tables by their ending. The doubled backslash reaches LIKE
    // as one and makes the underscore literal instead of a wildcard. The demo schema is left out
    // because users have no access to it, as the last check of this test shows.
    const auto relations = db.rows(
        "select format('%I.%I', n.nspname, c.relname), c.relname like '%\\_sessao'"
        "  from pg_class c join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname like 'nuvra%' and n.nspname <> 'nuvra_demo' and c.relkind in ('r', 'v')");
    ASSERT_GT(relations.size(), 30u);

    Pg vendas = connect("VENDAS");
    for (const Row &r : relations) {
        SCOPED_TRACE(*r[0]);
        // 42501 is the SQLSTATE for insufficient privilege. A new base table for session rows has
        // to end in _sessao, or this test will expect users to be able to read it.
        const bool sessionBase = *r[1] == "t";
        EXPECT_EQ(vendas.failure("select count(*) from " + *r[0]), sessionBase ? "42501" : "");
    }
    EXPECT_EQ(vendas.failure("select nextval('nuvra_ven.sq_pedido')"), "");
    EXPECT_EQ(vendas.failure("select nuvra_demo.generate(10, 1)"), "42501");
}

// Users write only where the module writes; the rights tables are read-only to them, so no user
// widens his own visibility with an SQL client of his own.
TEST_F(Schema, UsersWriteOnlyWhereTheModuleWrites)
{
    struct Case
    {
        const char *sql;
        const char *state; // empty when allowed
    };
    // Privileges are checked even when no row qualifies, so "where false" probes a right without
    // touching data. session_user still names the login user after SET ROLE, which current_user
    // would not. P0001 is the code of an exception raised in PL/pgSQL: that routine was allowed to
    // run and itself refused the id -1, whereas 42501 would mean it could not be called.
    const Case cases[] = {
        {"insert into nuvra.clausula_in (chave, numero) values (4, 1)", ""},
        {"delete from nuvra.nuvra_session", ""},
        {"delete from nuvra_fis.inconsistencia_contabilizacao", ""},
        {"insert into nuvra.preferencia_usuario (username, form, preferencia)"
         " values (session_user, 'TF_Teste', null)",
         ""},
        {"update nuvra.preferencia_usuario set preferencia = null where form = 'TF_Teste'", ""},
        {"update nuvra_rh.funcionario set visualizar_regioes = 1, visualizar_pedidos = 1"
         " where username = session_user",
         "42501"},
        {"insert into nuvra.empresa_usuario (username, codigo_empresa) values (session_user, 3)",
         "42501"},
        {"delete from nuvra.empresa_usuario where username = session_user", "42501"},
        {"insert into nuvra_fin.regiao_usuario (usuario, sequencial_regiao_venda)"
         " select session_user, sequencial_regiao_venda from nuvra_fin.regiao_venda",
         "42501"},
        {"insert into nuvra_ven.equipe_venda_usuario (username, id_equipe_venda)"
         " select session_user, id_equipe_venda from nuvra_ven.equipe_venda",
         "42501"},
        {"update nuvra_ven.pedido set observacao = observacao where false", ""},
        {"update nuvra_ven.item_pedido set quantidade = quantidade where false", ""},
        {"update nuvra_ven.produto set descricao = descricao where false", "42501"},
        {"update nuvra_ven.item_pedido_lote set sequencial_item_pedido = 0 where false", "42501"},
        {"delete from nuvra_fis.empresa where false", "42501"},
        {"truncate nuvra_rh.funcionario", "42501"},
        // the payment provider's token goes through its routine; the kept facts through their
        // triggers
        {"update nuvra_mat.integracao_api set token = 'x', validade_token = null where false",
         "42501"},
        {"select nuvra_mat.grava_token_integracao_api(-1, 'x', null)", "P0001"},
        {"select nuvra_ven.recalcula_item_pedido_resumo(array[1]::numeric[])", "42501"},
    };
    for (const char *usuario : {"VENDAS", "GERENTE"}) {
        Pg db = connect(usuario);
        // Issued before the transaction begins, because the rollback in the loop would otherwise
        // undo it and the remaining cases would run with the login role's rights.
        db.run("set role nuvra_user");
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(usuario) + ": " + c.sql);
            // The rollback discards writes that were allowed and also clears the aborted state a
            // refused statement leaves, in which every further statement would fail.
            db.run("begin");
            EXPECT_EQ(db.failure(c.sql), c.state);
            db.run("rollback");
        }
    }
}

TEST_F(Schema, CurrentCompanyAndRightsOfTheSession)
{
    Pg vendas = connect("VENDAS");
    // before the host sets it: the lowest company the user may use
    EXPECT_EQ(vendas.value("select nuvra.pkg_nuvra__get_empresa()"), "1");
    // Takes effect for the session and not just for one statement, as the separate query after it
    // reads the value back.
    vendas.run("select nuvra.pkg_nuvra__set_empresa(2)");
    EXPECT_EQ(vendas.value("select nuvra.pkg_nuvra__get_empresa()"), "2");
    EXPECT_EQ(vendas.value("select string_agg(codigo_empresa::text, ',' order by codigo_empresa)"
                           "  from nuvra.empresas_permitidas"),
              "1,2");
    // The two answers are joined as text, so "10" means company 1 is permitted and company 3 is
    // not.
    EXPECT_EQ(vendas.value(
                  "select nuvra.permissao_empresa(1)::text || nuvra.permissao_empresa(3)::text"),
              "10");

    EXPECT_EQ(vendas.value("select nuvra.pkg_nuvra__get_no_insert()"), std::nullopt);
    // The false argument makes the settings last beyond this statement's own transaction. The
    // value 'x' is deliberately no number: it has to read as unset and not raise an error.
    vendas.run("select set_config('nuvra.no_insert', '1', false), set_config('nuvra.no_delete', "
               "'x', false)");
    EXPECT_EQ(vendas.value("select nuvra.pkg_nuvra__get_no_insert()"), "1");
    EXPECT_EQ(vendas.value("select nuvra.pkg_nuvra__get_no_delete()"), std::nullopt);

    // This user has no staff row, yet a company permission of his own is enough to be let in.
    Pg semFuncionario = connect("SEMFUNC");
    EXPECT_EQ(semFuncionario.value(
                  "select string_agg(codigo_empresa::text, ',') from nuvra.empresas_permitidas"),
              "1");
}

TEST_F(Schema, ErrorMessageForARawErrorText)
{
    struct Case
    {
        const char *raw;
        const char *shown;
    };
    // The texts come with and without a severity word, in English and in Portuguese. Known
    // database errors are replaced by a general sentence, while a message raised by the
    // application passes through, trimmed and without its CONTEXT line. The two foreign key texts
    // differ only in which side was changed, and the column name of a missing value is shown in
    // capitals.
    const Case cases[] = {
        {"ERROR:  duplicate key value violates unique constraint \"pedido_pkey\"\n"
         "DETAIL:  Key (sequencial_pedido)=(1) already exists.\n",
         "Registro já cadastrado."},
        {"insert or update on table \"pedido\" violates foreign key constraint "
         "\"pedido_codigo_cliente_fkey\"",
         "Registro relacionado não cadastrado."},
        {"update or delete on table \"cliente\" violates foreign key constraint \"x\" on table "
         "\"pedido\"",
         "Registro não pode ser excluído ou alterado: existem registros que dependem dele."},
        {"null value in column \"codigo_cliente\" of relation \"pedido\" violates not-null "
         "constraint",
         "Campo obrigatório não preenchido (CODIGO_CLIENTE)."},
        {"ERROR:  deadlock detected", "Registro em uso por outro usuário. Tente novamente."},
        {"permission denied for table pedido", "Usuário sem permissão para esta operação."},
        {"ERRO:  Categoria não cadastrada!\nCONTEXT:  PL/pgSQL function x line 3",
         "Categoria não cadastrada!"},
        {"\n  Período inválido!  ", "Período inválido!"},
        {"", ""},
    };
    Pg db = connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        // Passed as a parameter, so the quotes and line breaks in these texts need no escaping.
        EXPECT_EQ(db.value("select nuvra.pkg_erro__mensagem_erro($1)", {c.raw}), c.shown);
    }
    // Null is written into the SQL because value() can pass only strings. It has to stay null,
    // unlike the empty text above, which stays empty.
    EXPECT_EQ(db.value("select nuvra.pkg_erro__mensagem_erro(null)"), std::nullopt);
}

} // namespace
