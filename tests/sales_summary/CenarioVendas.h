#pragma once

#include "core/Value.h"
#include "db/Database.h"

#include <QDate>
#include <QString>

namespace erp::test {

/// Sales data of one test: a company, a database user of the test's own with its staff row, and
/// the registers the orders need, all written inside the caller's open transaction (so they are
/// gone with its rollback). Keys and codes are unique, so tests running at once never meet.
class CenarioVendas
{
public:
    /// A user of its own ("TST_RV_<key>", member of nuvra_user) that may use the new company.
    explicit CenarioVendas(db::Database &db);

    db::Database &db() { return m_db; }
    /// Runs SQL with `$n` parameters; returns the first column of the first row.
    Value sql(const QString &text, const std::vector<Value> &params = {});
    qint64 chave();

    /// The session runs as the test's user (or `outro`) until `comoAdministrador`.
    void comoUsuario(const QString &outro = {});
    void comoAdministrador();

    /// A further user; with a staff row unless `comFuncionario` is false.
    QString novoUsuario(bool comFuncionario, int visualizarRegioes = 1, int visualizarPedidos = 1);
    void funcionario(const QString &usuario, int visualizarRegioes, int visualizarPedidos);
    void permiteEmpresa(const QString &usuario, qint64 empresa);
    void regiaoUsuario(const QString &usuario, qint64 regiao);
    void equipeUsuario(const QString &usuario, qint64 idEquipe);

    qint64 novaEmpresa(const QString &razaoSocial);
    qint64 grupo(const QString &descricao);
    qint64 regiao(const Value &grupo = {});
    /// A sales team; `codigo` receives the code users type.
    qint64 equipe(const Value &grupo, qint64 *codigo = nullptr);
    void membroEquipe(qint64 idEquipe, qint64 representante);
    qint64 tipoComissao(const QString &composicao);
    qint64 representante(const Value &tipoComissao = {}, const Value &faturar = {});
    qint64 cliente(const QString &cgc, const QString &cgcMatriz = {});
    /// A product line; a code of 0 takes a unique one (above 999).
    qint64 linha(const QString &descricao, qint64 codigo = 0);
    /// A line code below 1000 that no committed line uses.
    qint64 codigoLinhaLivre();
    qint64 produto(qint64 linha, const QString &unidade, double ipi = 0);
    qint64 categoria(const QString &operacao);
    /// A payment condition with installments after these days.
    qint64 condicao(const QList<int> &dias);

    struct Pedido
    {
        qint64 empresa = 0; ///< 0: the scenario's company
        qint64 cliente = 0; ///< 0: the default client
        qint64 representante = 0;
        qint64 regiao = 0;
        Value equipe; ///< id of the sales team; null: none
        qint64 categoria = 0;
        Value condicao;        ///< null: the default condition (30/60 days)
        QDateTime faturamento; ///< invalid: the default day at 10:30
    };
    qint64 pedido(const Pedido &p);
    qint64 pedido() { return pedido(Pedido{}); }
    qint64 item(qint64 pedido,
                qint64 produto,
                const Value &expedido,
                const Value &peso,
                const Value &valorUnitario,
                const Value &valorTabela,
                const Value &descontoContratual = {});
    qint64 notaSaida(qint64 pedido, const QString &situacao = QStringLiteral("I"));
    void descontoNota(qint64 nota, double valor);
    void itemSaida(qint64 nota, qint64 produto, const Value &ipi, const Value &frete);
    /// A return of a product of an output invoice, booked on `livro`.
    qint64 devolucao(qint64 nota,
                     qint64 produto,
                     const Value &quantidade,
                     const Value &peso,
                     const Value &valor,
                     const QDateTime &livro = {});

    /// Key 2 of the IN-list holds these companies; key 1 these sales groups.
    void empresasNaLista(const QList<qint64> &empresas);
    void gruposNaLista(const QList<qint64> &grupos);

    QString usuario;
    qint64 empresa = 0;
    qint64 grupoPadrao = 0;
    qint64 regiaoPadrao = 0;
    qint64 representantePadrao = 0;
    qint64 clientePadrao = 0;
    qint64 categoriaVenda = 0;
    qint64 condicaoPadrao = 0;
    /// The default billing day.
    QDate dia = QDate(2031, 3, 14);

private:
    qint64 entidade(const QString &nome);

    db::Database &m_db;
};

} // namespace erp::test
