/*
 * Prepares the company, settings and CNPJ a derived test starts from, and helps it add customers
 * and count cached replies. SetUp stores the address of the already running fake manager in the
 * company's settings, then makes that company the session's. The helpers work on the current
 * `cnpj`, so a test that calls novoCnpj moves them to a new one.
 */
#include "IntegracoesTest.h"

namespace erp::test {

// senha, grupo and cgcEmpresa are declared before manager, so they are already set when it reads
// them.
IntegracoesTest::IntegracoesTest()
    : manager({"edoc", senha.toStdString(), grupo.toStdString(), cgcEmpresa.toStdString()})
{}

void IntegracoesTest::SetUp()
{
    FrameDbTest::SetUp();
    empresa = uniqueKey(conn());
    sql(QStringLiteral("insert into nuvra_fis.empresa (codigo_empresa, razao_social, cgc) "
                       "values ($1, 'FRIGORIFICO TESTE', $2)"),
        {empresa, cgcEmpresa});
    sql(QStringLiteral("insert into nuvra_nfe.parametros (codigo_empresa, edoc_host, edoc_porta, "
                       "edoc_grupo, edoc_usuario, edoc_senha) values ($1, 'http://127.0.0.1', $2, "
                       "$3, 'edoc', $4)"),
        {empresa, manager.porta(), grupo, senha});
    // After the inserts, so the company exists when it becomes the session's.
    sql(QStringLiteral("select nuvra.pkg_nuvra__set_empresa($1)"), {empresa});
    novoCnpj();
}

void IntegracoesTest::novoCnpj()
{
    // Pads the key with zeros to 14 digits: 123 becomes 00000000000123.
    cnpj = QStringLiteral("%1").arg(uniqueKey(conn()), 14, 10, QLatin1Char('0'));
}

qint64 IntegracoesTest::novoCliente(const QString &tipoPessoa, const QString &uf)
{
    const qint64 codigo = uniqueKey(conn());
    sql(QStringLiteral("insert into nuvra_ven.entidade (id_entidade, codigo_entidade, nome) "
                       "values ($1, $1, 'CLIENTE TESTE')"),
        {codigo});
    sql(QStringLiteral("insert into nuvra_fin.cliente (codigo_cliente, id_entidade, razao_social, "
                       "nome_fantazia, cgc, tipo_pessoa, uf) values ($1, $1, 'CLIENTE TESTE', "
                       "'CLIENTE ' || $1, $2, $3, $4)"),
        {codigo, cnpj, tipoPessoa, uf});
    return codigo;
}

int IntegracoesTest::linhasCache()
{
    return int(sql(QStringLiteral("select count(*) from nuvra.cache_cadastro "
                                  "where cnpj = $1 and uf = 'SP'"),
                   {cnpj})
                   .toInt());
}

} // namespace erp::test
