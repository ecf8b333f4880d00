/*
 * Builds sales data for tests by inserting rows straight into the PostgreSQL tables and handing
 * back the generated keys, so that a test can chain them: group to region, line to product, order
 * to item, outgoing note to return. The constructor prepares a role and one default of each parent
 * row, and pedido() falls back on these when a field is left at zero or null. Every statement goes
 * through sql() on the one connection kept in m_db, so it runs with whatever authorization the
 * session has at that moment. Tests therefore insert first, switch with comoUsuario() to query as
 * a restricted role, and return with comoAdministrador() before inserting more.
 */
#include "CenarioVendas.h"

#include "support/DbTest.h"

namespace erp::test {

// The order matters: usuario must be set before novaEmpresa(), which grants that user access to
// the new company, and grupoPadrao must exist before the region that points to it.
CenarioVendas::CenarioVendas(db::Database &db)
    : m_db(db)
{
    usuario = QStringLiteral("TST_RV_%1").arg(chave());
    sql(QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(usuario));
    sql(QStringLiteral("GRANT nuvra_user TO \"%1\"").arg(usuario));
    funcionario(usuario, 1, 1);
    empresa = novaEmpresa(QStringLiteral("Frigorífico do Teste"));
    grupoPadrao = grupo(QStringLiteral("Grupo padrão"));
    regiaoPadrao = regiao(grupoPadrao);
    representantePadrao = representante(Value(), 0);
    // Pads the key with zeros to 14 digits, so key 4217 becomes 00000000004217 and each default
    // client gets its own cgc.
    clientePadrao = cliente(QStringLiteral("%1").arg(chave(), 14, 10, QLatin1Char('0')));
    categoriaVenda = categoria(QStringLiteral("V"));
    // Two instalments, due at 30 and 60 days.
    condicaoPadrao = condicao({30, 60});
}

// Returns the first column of the first row, or an empty Value when there is none. An INSERT
// without RETURNING has no columns, so its callers ignore the result; those that need a key must
// put it first in RETURNING.
Value CenarioVendas::sql(const QString &text, const std::vector<Value> &params)
{
    const db::Result r = m_db.exec(text, params);
    return r.rowCount() > 0 && r.columnCount() > 0 ? r.value(0, 0) : Value();
}

qint64 CenarioVendas::chave()
{
    return uniqueKey(m_db.handle());
}

// SET LOCAL lasts only until the current transaction ends and has no effect outside one. An empty
// name selects the default usuario. The role name is an identifier and cannot be bound as a
// parameter, hence the arg(); the double quotes keep its capitals, which PostgreSQL would
// otherwise fold to lower case, so it matches the username stored in the tables.
void CenarioVendas::comoUsuario(const QString &outro)
{
    sql(QStringLiteral("SET LOCAL SESSION AUTHORIZATION \"%1\"")
            .arg(outro.isEmpty() ? usuario : outro));
}

// Goes back to the user that opened the connection. PostgreSQL allows this even while a role
// without privileges is active.
void CenarioVendas::comoAdministrador()
{
    sql(QStringLiteral("RESET SESSION AUTHORIZATION"));
}

// The new user may access only the default company; others need permiteEmpresa(). With
// comFuncionario false no funcionario row is written and both visualizar arguments are ignored,
// which gives a user who can log in but has no employee record.
QString CenarioVendas::novoUsuario(bool comFuncionario, int visualizarRegioes, int visualizarPedidos)
{
    const QString nome = QStringLiteral("TST_RV_%1").arg(chave());
    sql(QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(nome));
    sql(QStringLiteral("GRANT nuvra_user TO \"%1\"").arg(nome));
    permiteEmpresa(nome, empresa);
    if (comFuncionario)
        funcionario(nome, visualizarRegioes, visualizarPedidos);
    return nome;
}

// $1 fills both nome and username, so the employee is tied to the database role by its exact name.
void CenarioVendas::funcionario(const QString &nome, int visualizarRegioes, int visualizarPedidos)
{
    sql(QStringLiteral("INSERT INTO nuvra_rh.funcionario (nome, username, visualizar_regioes, "
                       "visualizar_pedidos) VALUES ($1, $1, $2, $3)"),
        {nome, visualizarRegioes, visualizarPedidos});
}

void CenarioVendas::permiteEmpresa(const QString &nome, qint64 codigo)
{
    sql(QStringLiteral(
            "INSERT INTO nuvra.empresa_usuario (username, codigo_empresa) VALUES ($1, $2)"),
        {nome, codigo});
}

void CenarioVendas::regiaoUsuario(const QString &nome, qint64 regiao)
{
    sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_usuario (sequencial_regiao_venda, usuario) "
                       "VALUES ($1, $2)"),
        {regiao, nome});
}

void CenarioVendas::equipeUsuario(const QString &nome, qint64 idEquipe)
{
    sql(QStringLiteral("INSERT INTO nuvra_ven.equipe_venda_usuario (id_equipe_venda, username) "
                       "VALUES ($1, $2)"),
        {idEquipe, nome});
}

// The key is chosen here rather than by the database, so it can be returned without RETURNING.
// Access goes to the default usuario alone; users from novoUsuario() do not see later companies
// unless permitted.
qint64 CenarioVendas::novaEmpresa(const QString &razaoSocial)
{
    const qint64 codigo = chave();
    sql(QStringLiteral(
            "INSERT INTO nuvra_fis.empresa (codigo_empresa, razao_social) VALUES ($1, $2)"),
        {codigo, razaoSocial});
    permiteEmpresa(usuario, codigo);
    return codigo;
}

qint64 CenarioVendas::grupo(const QString &descricao)
{
    return sql(QStringLiteral("INSERT INTO nuvra_fin.grupo_regiao_venda (descricao) VALUES ($1) "
                              "RETURNING id_grupo_regiao_venda"),
               {descricao})
        .toInt();
}

// A null grupo creates a region that belongs to no group.
qint64 CenarioVendas::regiao(const Value &grupo)
{
    return sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_venda (nome, id_grupo_regiao_venda) "
                              "VALUES ($1, $2) RETURNING sequencial_regiao_venda"),
               {QStringLiteral("Região %1").arg(chave()), grupo})
        .toInt();
}

// A team has two identifiers: the generated id, which is returned and which membroEquipe(),
// equipeUsuario() and pedido() expect, and the code, written to codigo only if that pointer is not
// null. The code also goes into the description, so key 57 gives "Equipe 57".
qint64 CenarioVendas::equipe(const Value &grupo, qint64 *codigo)
{
    const qint64 c = chave();
    if (codigo)
        *codigo = c;
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.equipe_venda (codigo_equipe_venda, descricao, "
                   "id_grupo_regiao_venda) VALUES ($1, $2, $3) RETURNING id_equipe_venda"),
               {c, QStringLiteral("Equipe %1").arg(c), grupo})
        .toInt();
}

// Takes the id returned by equipe(), not its code, but the representative's code as returned by
// representante().
void CenarioVendas::membroEquipe(qint64 idEquipe, qint64 representante)
{
    sql(QStringLiteral("INSERT INTO nuvra_ven.equipe_venda_membro (id_equipe_venda, "
                       "codigo_representante) VALUES ($1, $2)"),
        {idEquipe, representante});
}

qint64 CenarioVendas::tipoComissao(const QString &composicao)
{
    return sql(QStringLiteral("INSERT INTO nuvra_fin.tipo_comissao (descricao, composicao) "
                              "VALUES ($1, $1) RETURNING id_tipo_comissao"),
               {composicao})
        .toInt();
}

qint64 CenarioVendas::entidade(const QString &nome)
{
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.entidade (codigo_entidade, nome) VALUES ($1, $2) "
                   "RETURNING id_entidade"),
               {chave(), nome})
        .toInt();
}

// The entity is inserted first because the row stores its id, which also makes the name distinct:
// entity 12 gives "Agente 12".
qint64 CenarioVendas::representante(const Value &tipo, const Value &faturar)
{
    const qint64 ent = entidade(QStringLiteral("Agente"));
    return sql(QStringLiteral("INSERT INTO nuvra_fin.representante (id_entidade, razao_social, "
                              "id_tipo_comissao, faturar) VALUES ($1, $2, $3, $4) "
                              "RETURNING codigo_representante"),
               {ent, QStringLiteral("Agente %1").arg(ent), tipo, faturar})
        .toInt();
}

// An empty cgcMatriz is stored as NULL rather than as an empty string, so the client counts as
// having no parent number.
qint64 CenarioVendas::cliente(const QString &cgc, const QString &cgcMatriz)
{
    const qint64 ent = entidade(QStringLiteral("Cliente"));
    return sql(QStringLiteral("INSERT INTO nuvra_fin.cliente (id_entidade, razao_social, cgc, "
                              "cgc_matriz) VALUES ($1, $2, $3, $4) RETURNING codigo_cliente"),
               {ent,
                QStringLiteral("Cliente %1").arg(ent),
                cgc,
                cgcMatriz.isEmpty() ? Value() : Value(cgcMatriz)})
        .toInt();
}

// A codigo of 0 means "pick a unique key". The result is sequencial_linha, which produto() needs,
// not the code.
qint64 CenarioVendas::linha(const QString &descricao, qint64 codigo)
{
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.linha (codigo_linha, descricao) VALUES ($1, $2) "
                   "RETURNING sequencial_linha"),
               {codigo ? codigo : chave(), descricao})
        .toInt();
}

// Finds the lowest unused code from 100 to 999: with 100 and 101 taken it yields 102. Nothing is
// reserved, so a second call before linha() stores the code gives the same number, and a full
// range makes min() return NULL.
qint64 CenarioVendas::codigoLinhaLivre()
{
    return sql(QStringLiteral("SELECT min(c) FROM generate_series(100, 999) c WHERE NOT EXISTS "
                              "(SELECT 1 FROM nuvra_ven.linha l WHERE l.codigo_linha = c)"))
        .toInt();
}

// Each product gets its own fiscal classification, so its ipi rate can be set without touching
// other products.
qint64 CenarioVendas::produto(qint64 linha, const QString &unidade, double ipi)
{
    const Value classificacao
        = sql(QStringLiteral("INSERT INTO nuvra_fis.classificacao_fiscal (codigo_ncm, descricao, "
                             "aliquota_ipi) VALUES ('02013000', 'Carne', $1) "
                             "RETURNING sequencial_classificacao_fiscal"),
              {ipi});
    const qint64 codigo = chave();
    return sql(QStringLiteral("INSERT INTO nuvra_ven.produto (codigo_produto, descricao, "
                              "codigo_unidade_medida, sequencial_linha, "
                              "sequencial_classificacao_fiscal) VALUES ($1, $2, $3, $4, $5) "
                              "RETURNING sequencial_produto"),
               {codigo, QStringLiteral("Produto %1").arg(codigo), unidade, linha, classificacao})
        .toInt();
}

qint64 CenarioVendas::categoria(const QString &operacao)
{
    return sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido (descricao, operacao) "
                              "VALUES ($1, $2) RETURNING sequencial_categoria_pedido"),
               {QStringLiteral("Categoria %1").arg(operacao), operacao})
        .toInt();
}

qint64 CenarioVendas::condicao(const QList<int> &dias)
{
    const qint64 c = sql(QStringLiteral(
                             "INSERT INTO nuvra_ven.condicao_pagamento "
                             "(codigo_condicao_pagamento, descricao) VALUES ('T', 'Teste') "
                             "RETURNING sequencial_condicao_pagamento"))
                         .toInt();
    // Instalments are numbered from 1 in list order: {30, 60} stores (1, 30) and (2, 60). An empty
    // list leaves a condition without instalments.
    for (int i = 0; i < dias.size(); ++i) {
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.condicao_pagamento_parcela "
                "(sequencial_condicao_pagamento, numero_parcela, dias) VALUES ($1, $2, $3)"),
            {c, i + 1, dias[i]});
    }
    return c;
}

// Zero ids and a null condicao take the defaults, so a test names only what it varies and cannot
// ask for an order without a payment condition. The team has no default and is stored as given. $9
// is used twice, which makes issue and billing dates equal; without a valid date they are dia at
// 10:30.
qint64 CenarioVendas::pedido(const Pedido &p)
{
    const QDateTime faturamento = p.faturamento.isValid() ? p.faturamento
                                                          : QDateTime(dia, QTime(10, 30));
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.pedido (numero_pedido, codigo_empresa, codigo_cliente, "
                   "codigo_representante, sequencial_regiao_venda, id_equipe_venda, "
                   "sequencial_categoria_pedido, sequencial_condicao_pagamento, data_emissao, "
                   "data_faturamento, situacao) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9, 'F') RETURNING "
                   "sequencial_pedido"),
               {chave(),
                p.empresa ? p.empresa : empresa,
                p.cliente ? p.cliente : clientePadrao,
                p.representante ? p.representante : representantePadrao,
                p.regiao ? p.regiao : regiaoPadrao,
                p.equipe,
                p.categoria ? p.categoria : categoriaVenda,
                p.condicao.isNull() ? Value(condicaoPadrao) : p.condicao,
                faturamento})
        .toInt();
}

// expedido feeds two columns: a null stays NULL in quantidade_expedido but becomes 0 in
// quantidade, while 12.5 is stored in both. The cast fixes the parameter as numeric, since an
// untyped one beside the literal 0 would be taken as an integer.
qint64 CenarioVendas::item(qint64 pedido,
                           qint64 produto,
                           const Value &expedido,
                           const Value &peso,
                           const Value &valorUnitario,
                           const Value &valorTabela,
                           const Value &descontoContratual)
{
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_ven.item_pedido (sequencial_pedido, sequencial_produto, "
                   "quantidade, quantidade_expedido, quantidade_peso, valor_unitario, "
                   "valor_unitario_tabela, desconto_contratual) "
                   "VALUES ($1, $2, coalesce($3::numeric, 0), $3, $4, $5, $6, $7) "
                   "RETURNING sequencial_item_pedido"),
               {pedido, produto, expedido, peso, valorUnitario, valorTabela, descontoContratual})
        .toInt();
}

// Company and date are copied from the order, so the note always agrees with it. If the order does
// not exist, the SELECT yields nothing and no note is inserted.
qint64 CenarioVendas::notaSaida(qint64 pedido, const QString &situacao)
{
    return sql(QStringLiteral(
                   "INSERT INTO nuvra_mat.nota_saida (codigo_empresa, sequencial_pedido, "
                   "numero_nota, data_emissao, situacao) "
                   "SELECT codigo_empresa, sequencial_pedido, $2, data_faturamento, $3 "
                   "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 "
                   "RETURNING sequencial_nota_saida"),
               {pedido, chave(), situacao})
        .toInt();
}

void CenarioVendas::descontoNota(qint64 nota, double valor)
{
    sql(QStringLiteral("INSERT INTO nuvra_mat.nota_saida_desconto (sequencial_nota_saida, valor) "
                       "VALUES ($1, $2)"),
        {nota, valor});
}

// Tied to the note and the product, not to the row made by item(), so the caller must pass the
// same product to both for them to correspond.
void CenarioVendas::itemSaida(qint64 nota, qint64 produto, const Value &ipi, const Value &frete)
{
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_saida_produto (sequencial_nota_saida, "
                       "sequencial_produto, valor_ipi, valor_frete) VALUES ($1, $2, $3, $4)"),
        {nota, produto, ipi, frete});
}

// Writes an entry note that takes its company from the outgoing note, then one item on it. Two
// calls for the same nota give two separate returns. Without a valid livro the book date is dia at
// midnight, because Qt turns a null QTime into 00:00 when the date is valid.
qint64 CenarioVendas::devolucao(qint64 nota,
                                qint64 produto,
                                const Value &quantidade,
                                const Value &peso,
                                const Value &valor,
                                const QDateTime &livro)
{
    const qint64 entrada = sql(QStringLiteral(
                                   "INSERT INTO nuvra_mat.nota_entrada (codigo_empresa, "
                                   "sequencial_nota_saida, numero_nota, data_livro) "
                                   "SELECT codigo_empresa, sequencial_nota_saida, $2, $3 "
                                   "FROM nuvra_mat.nota_saida WHERE sequencial_nota_saida = $1 "
                                   "RETURNING sequencial_nota_entrada"),
                               {nota, chave(), livro.isValid() ? livro : QDateTime(dia, QTime())})
                               .toInt();
    sql(QStringLiteral(
            "INSERT INTO nuvra_mat.item_entrada (sequencial_nota_entrada, codigo_material, "
            "natureza_operacao, quantidade, peso, valor_total) "
            "VALUES ($1, $2, '1201', $3, $4, $5)"),
        {entrada, produto, quantidade, peso, valor});
    return entrada;
}

// Replaces the whole list under chave 2 instead of adding to it; an empty argument just clears it.
// The group list shares the table under chave 1 and is left untouched.
void CenarioVendas::empresasNaLista(const QList<qint64> &empresas)
{
    sql(QStringLiteral("DELETE FROM nuvra.clausula_in WHERE chave = 2"));
    for (qint64 e : empresas)
        sql(QStringLiteral("INSERT INTO nuvra.clausula_in (chave, numero) VALUES (2, $1)"), {e});
}

// Same replacement for chave 1, so both lists can be set in either order.
void CenarioVendas::gruposNaLista(const QList<qint64> &grupos)
{
    sql(QStringLiteral("DELETE FROM nuvra.clausula_in WHERE chave = 1"));
    for (qint64 g : grupos)
        sql(QStringLiteral("INSERT INTO nuvra.clausula_in (chave, numero) VALUES (1, $1)"), {g});
}

} // namespace erp::test
