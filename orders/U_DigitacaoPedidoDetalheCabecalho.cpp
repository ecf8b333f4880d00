// The order window's header fields: what the user types or picks for the agent, the customer,
// the category, the price table, the payment condition, the billing species and the other header
// fields, each checked on leaving it against the order's agent, customer and company.

#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include "ui/Grid.h"
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

using erp::Value;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

using Parametros = QList<QPair<QString, Value>>;

/// Opens a statement with its values bound by name (values it does not name are left out).
std::unique_ptr<Query> consulta(const QStringList &sql, const Parametros &parametros = {})
{
    // The query is handed to the caller through a unique_ptr, already open and on its first record
    // if it has one. Callers test isEmpty() before they read a field, and a temporary such as
    // consulta(sql)->isEmpty() closes with the end of its statement.
    auto q = std::make_unique<Query>(&DataBase());
    q->setSql(sql);
    // Skipping names the statement lacks lets one parameter list serve several statements.
    // DBEdit6Exit, for example, binds the same four values to a rule that uses the customer and to
    // one that uses the price table number.
    for (const auto &[nome, valor] : parametros)
        if (q->findParam(nome) != nullptr)
            q->setParam(nome, valor);
    q->open();
    return q;
}

// True while the record is being changed or is new. The exit handlers test this before they blank
// dependent fields, so leaving an empty edit on a record that is just being viewed writes nothing.
bool editando(const Query &q)
{
    return q.state() == erp::db::DataSetState::Edit || q.state() == erp::db::DataSetState::Insert;
}

} // namespace

/// Hands the F3 key of an edit to its handler (which may clear the key).
class TeclasCabecalho : public QObject
{
public:
    // The parent passed to QObject owns the filter, so it lives as long as the window. One
    // instance serves all the edits it is installed on, and the handler tells them apart by the
    // watched object.
    TeclasCabecalho(QObject *pai, std::function<void(QObject *, int &)> trata)
        : QObject(pai)
        , m_trata(std::move(trata))
    {}

protected:
    // Returning true stops the key from reaching the edit; returning false lets it through. The
    // handlers signal that they took the key by changing it, so the filter compares the code
    // before and after the call.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        // The handlers compare against the numeric codes 114 for F3 and 27 for Esc, while Qt has
        // its own values for both. Other keys pass with their Qt value, so a new handler that
        // tests another key needs its translation added here.
        int key = tecla == Qt::Key_F3 ? 114 : tecla == Qt::Key_Escape ? 27 : tecla;
        bool tratou = false;
        erp::ui::guard([&] {
            // tratou is set after the handler returns, so a handler that leaves by an exception
            // counts as not having taken the key.
            const int antes = key;
            m_trata(watched, key);
            tratou = key != antes;
        });
        return tratou;
    }

private:
    std::function<void(QObject *, int &)> m_trata;
};

// --- services of the window ----------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::ligaCabecalho()
{
    // From here on, leaving one of these edits runs its check. The lookup buttons call the same
    // exit methods after a choice, so a picked value and a typed one go through the same rules.
    setExitHandler(DBEdit1, [this] { DBEdit1Exit(); });
    setExitHandler(DBEdit3, [this] { DBEdit3Exit(); });
    setExitHandler(DBEdit5, [this] { DBEdit5Exit(); });
    setExitHandler(DBEdit6, [this] { DBEdit6Exit(); });
    setExitHandler(DBEdit11, [this] { DBEdit11Exit(); });
    setExitHandler(DBEdit12, [this] { DBEdit12Exit(); });
    setExitHandler(DBEdit4, [this] { DBEdit4Exit(); });
    setExitHandler(DBEdit9, [this] { DBEdit9Exit(); });
    setExitHandler(edtQuantidadePrevista, [this] { edtQuantidadePrevistaExit(); });
    setExitHandler(DBEdit14, [this] { DBEdit14Exit(); });
    setExitHandler(DBEdit15, [this] { DBEdit15Exit(); });
    setExitHandler(DBNotaDevolucao, [this] { DBNotaDevolucaoExit(); });
    setExitHandler(AdrockDBDateTimeEdit1, [this] { AdrockDBDateTimeEdit1Exit(); });
    setExitHandler(DBLookupComboBox2, [this] { DBLookupComboBox2Exit(); });
    // Qt emits clicked for a user's click and not for setChecked. The two delivery address boxes
    // set each other's mark, and this signal is what keeps them from calling each other in a
    // circle.
    erp::ui::bind(check_enderecoprincipal, &QCheckBox::clicked, this, [this] {
        check_enderecoprincipalClick();
    });
    erp::ui::bind(check_outro, &QCheckBox::clicked, this, [this] { check_outroClick(); });
    // activated comes from a user's choice and not from setCurrentIndex, so emptying the list in
    // reabreLocalEntrega does not write to the header. The chosen address is written first and its
    // district, city, postal code and state are shown afterwards.
    erp::ui::bind(DBLookupComboBox2, &QComboBox::activated, this, [this](int i) {
        gravaCabecalho(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"),
                       Value::fromVariant(DBLookupComboBox2->itemData(i)));
        DBLookupComboBox2CloseUp();
    });
    erp::ui::bind(B_Local_Entrega, &QToolButton::clicked, this, [this] { B_Local_EntregaClick(); });
    erp::ui::bind(b_secao, &QToolButton::clicked, this, [this] { b_secaoClick(); });
    erp::ui::bind(b_EquipeVenda, &QToolButton::clicked, this, [this] { b_EquipeVendaClick(); });
    erp::ui::bind(b_porto, &QToolButton::clicked, this, [this] { b_portoClick(); });
    erp::ui::bind(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    erp::ui::bind(b_nota_dev, &QToolButton::clicked, this, [this] { b_nota_devClick(); });
    erp::ui::bind(B_Cliente, &QToolButton::clicked, this, [this] { B_ClienteClick(); });
    erp::ui::bind(b_representante, &QToolButton::clicked, this, [this] { b_representanteClick(); });
    erp::ui::bind(B_Categoria, &QToolButton::clicked, this, [this] { B_CategoriaClick(); });
    erp::ui::bind(B_TabelaPreco, &QToolButton::clicked, this, [this] { B_TabelaPrecoClick(); });
    erp::ui::bind(B_CondicaoPagamento, &QToolButton::clicked, this, [this] {
        B_CondicaoPagamentoClick();
    });
    erp::ui::bind(B_EspeciePagamento, &QToolButton::clicked, this, [this] {
        B_EspeciePagamentoClick();
    });
    // textEdited is emitted for typing and not for setText, so filling the edit from the header
    // does not start the save that this handler can make.
    erp::ui::bind(AdrockDBDateTimeEdit1, &QLineEdit::textEdited, this, [this] {
        AdrockDBDateTimeEdit1PropertiesChange();
    });
    // An edit needs an entry in this chain and one in the list below it: without the filter its
    // keys do not come here, and without the branch they pass through unused. The order of the
    // branches has no effect, since each tests a different edit.
    auto *teclas = new TeclasCabecalho(this, [this](QObject *edit, int &key) {
        if (edit == DBEdit1)
            DBEdit1KeyDown(key);
        else if (edit == DBEdit3)
            DBEdit3KeyDown(key);
        else if (edit == DBEdit5)
            DBEdit5KeyDown(key);
        else if (edit == DBEdit6)
            DBEdit6KeyDown(key);
        else if (edit == DBEdit11)
            DBEdit11KeyDown(key);
        else if (edit == DBEdit4)
            DBEdit4KeyDown(key);
        else if (edit == DBEdit9)
            DBEdit9KeyDown(key);
        else if (edit == dbEquipeVenda)
            dbEquipeVendaKeyDown(key);
        else if (edit == DBEdit14)
            DBEdit14KeyDown(key);
        else if (edit == DBEdit15)
            DBEdit15KeyDown(key);
        else if (edit == DBNotaDevolucao)
            DBNotaDevolucaoKeyDown(key);
    });
    // The filter sees a key before the edit does, which is what lets F3 open a lookup without the
    // edit handling the key as well.
    for (QWidget *edit : std::initializer_list<QWidget *>{DBEdit1,
                                                          DBEdit3,
                                                          DBEdit4,
                                                          DBEdit5,
                                                          DBEdit6,
                                                          DBEdit11,
                                                          DBEdit9,
                                                          dbEquipeVenda,
                                                          DBEdit14,
                                                          DBEdit15,
                                                          DBNotaDevolucao})
        edit->installEventFilter(teclas);
}

namespace {

/// F3 clicks the field's lookup button when it is enabled; the key is then taken.
void f3(int &Key, QToolButton *botao, const std::function<void()> &clique)
{
    // Clearing Key is the sign that the key was used. With the button disabled the key is left as
    // it came, so a field locked by one of the default methods cannot be changed through F3
    // either.
    if (Key == 114 && botao->isEnabled()) {
        Key = 0;
        clique();
    }
}

} // namespace

void TF_DigitacaoPedidoDetalhe::DBEdit3KeyDown(int &Key)
{
    f3(Key, B_Categoria, [this] { B_CategoriaClick(); });
}

void TF_DigitacaoPedidoDetalhe::DBEdit5KeyDown(int &Key)
{
    f3(Key, B_TabelaPreco, [this] { B_TabelaPrecoClick(); });
}

void TF_DigitacaoPedidoDetalhe::DBEdit6KeyDown(int &Key)
{
    f3(Key, B_CondicaoPagamento, [this] { B_CondicaoPagamentoClick(); });
}

void TF_DigitacaoPedidoDetalhe::DBEdit11KeyDown(int &Key)
{
    f3(Key, B_EspeciePagamento, [this] { B_EspeciePagamentoClick(); });
}

// Common end of the lookups: a null choice means nothing was picked, the header stays untouched
// and the caller returns before its exit check. Otherwise the value goes into the given header
// column, as a double when numero is set, and the caller goes on to run the field's exit.
bool TF_DigitacaoPedidoDetalhe::escolhe(const QString &coluna, const Value &escolhido, bool numero)
{
    if (escolhido.isNull())
        return false;
    gravaCabecalho(coluna, numero ? Value(escolhido.toDouble()) : escolhido);
    mostraCampos();
    return true;
}

// Moves the focus if the control can take it and reports whether it did, so a caller can try
// another control next. A failure in setActiveControl is swallowed, because the focus is a
// convenience here and must not replace the message or abort that goes with it.
bool TF_DigitacaoPedidoDetalhe::focaSePuder(QWidget *controle)
{
    // isVisibleTo(this) asks whether the control would show if the window did, so a control on a
    // window not yet on screen still counts as visible, while one inside a hidden panel does not.
    if (controle == nullptr || !controle->isEnabled() || !controle->isVisibleTo(this))
        return false;
    try {
        setActiveControl(controle);
    } catch (...) {
        return false;
    }
    return true;
}

// Both ways to change the price table are closed together: the edit for typing and the button for
// the lookup. F3 follows the button, since f3 tests whether it is enabled.
void TF_DigitacaoPedidoDetalhe::TravaTabelaPreco()
{
    habilitaEdit(DBEdit5, false);
    B_TabelaPreco->setEnabled(false);
}

// Finds the billing species to propose, in three steps that stop at the first result: the
// customer's own species allowed for the payment condition, then the one of his latest invoiced
// order, then the default in the parameters. Returns 0 when none of them gives one, so callers
// must be ready for 0.
double TF_DigitacaoPedidoDetalhe::buscaEspecieCobrancaPadrao(double codigoEmpresa,
                                                             double codigoCliente,
                                                             double codigoCategoria,
                                                             double sequencialCondicaoPagamento)
{
    double especie = 0;
    // The first row wins. With species 7 not marked and species 9 marked as default, both allowed,
    // the descending PADRAO puts 9 first; with neither marked, the lower number 7 is taken.
    // COALESCE counts an unset mark as 0.
    auto doCliente = consulta(
        {QStringLiteral("SELECT EC.ID_ESPECIE_COBRANCA FROM NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE EC"),
         QStringLiteral(" WHERE EC.CODIGO_CLIENTE = :CODIGO_CLIENTE"),
         QStringLiteral("   AND NUVRA_FIN.PKG_ESPECIE_COBRANCA__ESPECIE_COBRANCA_PERMITIDA("
                        "EC.ID_ESPECIE_COBRANCA, :SEQUENCIAL_CONDICAO_PAGAMENTO) = 1"),
         QStringLiteral(" ORDER BY COALESCE(EC.PADRAO, 0) DESC, EC.ID_ESPECIE_COBRANCA")},
        {{QStringLiteral("CODIGO_CLIENTE"), Value(codigoCliente)},
         {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value(sequencialCondicaoPagamento)}});
    if (!doCliente->isEmpty()) {
        especie = doCliente->field(0).asFloat();
    } else {
        // The species of the customer's latest invoiced order of the same category and company.
        auto ultimo = consulta(
            {QStringLiteral("SELECT P.ID_ESPECIE_COBRANCA FROM NUVRA_VEN.PEDIDO P"),
             QStringLiteral(" WHERE P.CODIGO_CLIENTE = :CODIGO_CLIENTE AND P.SITUACAO = 'F'"),
             QStringLiteral("   AND P.SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA"),
             QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
             QStringLiteral("   AND P.DATA_CRIACAO = (SELECT MAX(X.DATA_CRIACAO) FROM "
                            "NUVRA_VEN.PEDIDO X WHERE X.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
             QStringLiteral(
                 "        AND X.SITUACAO = 'F' AND X.SEQUENCIAL_CATEGORIA_PEDIDO = "
                 "P.SEQUENCIAL_CATEGORIA_PEDIDO AND X.CODIGO_EMPRESA = P.CODIGO_EMPRESA)")},
            {{QStringLiteral("CODIGO_CLIENTE"), Value(codigoCliente)},
             {QStringLiteral("CATEGORIA"), Value(codigoCategoria)},
             {QStringLiteral("CODIGO_EMPRESA"), Value(codigoEmpresa)}});
        if (!ultimo->isEmpty())
            especie = ultimo->field(0).asFloat();
    }
    // A species of 0 counts as not found, also when it came out of a row above. The parameters
    // belong to the order list window, so without that window this step is left out and 0 is
    // returned.
    if (especie == 0 && F_DigitacaoPedido != nullptr) {
        Query &parametros = *F_DigitacaoPedido->Q_Parametros;
        // The parameter query is shared and stays open once opened; it is opened here on first
        // need, as parametroLista does.
        if (!parametros.isActive())
            parametros.open();
        if (!parametros.isEmpty())
            especie = parametros.fieldByName(QStringLiteral("id_especie_cobranca_padrao")).asFloat();
    }
    return especie;
}

bool TF_DigitacaoPedidoDetalhe::PedidoDerivadoSemNotaAutorizada()
{
    return NotaFiscalNaoAutorizada();
}

// --- the customer's order number ------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::DBEdit12Exit()
{
    // Does nothing for an ordinary order, whose number goes with the header's own save. The direct
    // write is made when there is a number and NotaFiscalNaoAutorizada says the invoice is not
    // authorised.
    Query &c = Cabecalho();
    const Value numero = c.fieldByName(QStringLiteral("PEDIDO_CLIENTE")).value();
    if (numero.isNull() || !PedidoDerivadoSemNotaAutorizada())
        return;
    // A derived order whose invoice is not authorised takes the number at once, outside the
    // header's save; the column is text ("S/N" when none), so it is bound as text.
    const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    // The company goes along as a requirement of the write, and the update itself is handed over
    // as a function, so it runs under the control of EscreveNoPedido rather than directly from
    // this exit.
    ExigenciasPedido exigencias;
    exigencias.empresa = c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
    EscreveNoPedido(
        pedido,
        exigencias,
        [&] {
            DataBase().exec(QStringLiteral("UPDATE NUVRA_VEN.PEDIDO SET PEDIDO_CLIENTE = $1 "
                                           "WHERE SEQUENCIAL_PEDIDO = $2"),
                            {Value(numero.toString()), pedido});
        },
        &c);
}

// --- the delivery date of a generated order -------------------------------------------------

void TF_DigitacaoPedidoDetalhe::AdrockDBDateTimeEdit1PropertiesChange()
{
    // Saves while the date is being typed, but under narrow terms: the order came from another
    // one, its closing button is disabled, and the header is in editing with a change. If one of
    // these fails the date waits for the normal save.
    Query &c = Cabecalho();
    if (c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO_ORIGEM")).isNull()
        || B_FecharPedido->isEnabled() || !editando(c) || !RegistroAlterado(&c))
        return;
    Grava();
    // Editing is asked for again after the save so that the user can go on typing in the same
    // field.
    c.edit();
}

// --- the agent --------------------------------------------------------------------------------

namespace {

// The messages below are built in two lines, joined by this carriage return.
const QString QuebraLinha = QString(QChar(13));

/// The whole number a code field holds, 0 when it holds none.
qint64 inteiro(const Value &v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? qint64(d) : 0;
}

// A sales team of blank or "0" means no team was given, and the team filters are then left out.
// The comparison is by text, so " 0 " counts as none but "00" counts as a code.
bool vazioOuZero(const QString &texto)
{
    const QString t = texto.trimmed();
    return t.isEmpty() || t == QStringLiteral("0");
}

} // namespace

// True when the permission query is open, has a row and that row's VISUALIZAR_PEDIDOS is not 0. A
// missing window or a closed or empty query gives false, so in doubt the user is held to his own
// regions.
bool TF_DigitacaoPedidoDetalhe::visualizaTodasRegioes() const
{
    return F_DigitacaoPedido != nullptr && F_DigitacaoPedido->Q_VerificaPermissao->isActive()
           && !F_DigitacaoPedido->Q_VerificaPermissao->isEmpty()
           && F_DigitacaoPedido->Q_VerificaPermissao
                      ->fieldByName(QStringLiteral("VISUALIZAR_PEDIDOS"))
                      .asInteger()
                  != 0;
}

// Offers the agents the user may use: by sales region when the filter is "R", otherwise by the
// user's sales teams. What the header already holds, region and customer or team, narrows the list
// further, and a choice then runs the same check as a typed agent.
void TF_DigitacaoPedidoDetalhe::b_representanteClick()
{
    setActiveControl(DBEdit1);
    Query &c = Cabecalho();
    const Value regiao = c.fieldByName(QStringLiteral("SEQUENCIAL_REGIAO_VENDA")).value();
    const Value cliente = c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).value();
    QStringList sql;
    Parametros parametros;
    // The agent is reached through his regions and the users of each region. An agent with several
    // regions or users would come up several times, which DISTINCT folds into one row.
    if (vFiltro_digitacao_pedido == QStringLiteral("R")) {
        sql << QStringLiteral(
            "SELECT DISTINCT E.CODIGO_ENTIDADE \"Código\", E.FANTASIA \"Nome Fantasia\"")
            << QStringLiteral("  FROM NUVRA_FIN.REPRESENTANTE R")
            << QStringLiteral("  JOIN NUVRA_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE")
            << QStringLiteral("  JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON RR.CODIGO_REPRESENTANTE "
                              "= R.CODIGO_REPRESENTANTE")
            << QStringLiteral("  JOIN NUVRA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = "
                              "RR.SEQUENCIAL_REGIAO_VENDA")
            << QStringLiteral("  JOIN NUVRA_FIN.REGIAO_USUARIO RU ON RU.SEQUENCIAL_REGIAO_VENDA = "
                              "RV.SEQUENCIAL_REGIAO_VENDA")
            << QStringLiteral(" WHERE 1 = 1");
        // Users without the right to see all orders get the agents of the regions assigned to
        // their own database login. session_user is read by the server, so the filter does not
        // depend on a name passed by the window.
        if (!visualizaTodasRegioes())
            sql << QStringLiteral("   AND RU.USUARIO = CAST(session_user AS varchar)");
        if (inteiro(regiao) != 0)
            sql << QStringLiteral("   AND RV.SEQUENCIAL_REGIAO_VENDA = %1").arg(inteiro(regiao));
        // With a customer already in the header, the list keeps the agents who have a link to him
        // that was not excluded. The header holds the customer's entity code, so the subquery goes
        // from the link to the customer and on to the entity to compare it.
        if (!cliente.isNull()) {
            sql << QStringLiteral("   AND EXISTS (SELECT 1 FROM NUVRA_FIN.CLIENTE_REPRESENTANTE CR")
                << QStringLiteral("                 JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = "
                                  "CR.CODIGO_CLIENTE")
                << QStringLiteral("                 JOIN NUVRA_VEN.ENTIDADE EC ON EC.ID_ENTIDADE = "
                                  "C.ID_ENTIDADE")
                << QStringLiteral(
                       "                WHERE CR.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE")
                << QStringLiteral("                  AND CR.USUARIO_EXCLUSAO IS NULL AND "
                                  "CR.DATA_EXCLUSAO IS NULL")
                << QStringLiteral("                  AND EC.CODIGO_ENTIDADE = %1)")
                       .arg(inteiro(cliente));
        }
    } else {
        // Here the user's teams decide: an agent is offered if he is a member of a team to which
        // the login also belongs.
        sql << QStringLiteral("SELECT DISTINCT E.CODIGO_ENTIDADE \"Código\", R.NOME_FANTASIA "
                              "\"Nome Fantasia\", R.RAZAO_SOCIAL \"Razão Social\"")
            << QStringLiteral("  FROM NUVRA_FIN.REPRESENTANTE R")
            << QStringLiteral("  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE")
            << QStringLiteral("  JOIN NUVRA_VEN.EQUIPE_VENDA_MEMBRO M ON M.CODIGO_REPRESENTANTE = "
                              "R.CODIGO_REPRESENTANTE")
            << QStringLiteral(
                   "  JOIN NUVRA_VEN.EQUIPE_VENDA EQP ON EQP.ID_EQUIPE_VENDA = M.ID_EQUIPE_VENDA")
            << QStringLiteral("  JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO U ON U.ID_EQUIPE_VENDA = "
                              "EQP.ID_EQUIPE_VENDA")
            << QStringLiteral(" WHERE U.USERNAME = CAST(session_user AS varchar)");
        // Without a team in the header the agents of all the user's teams stay in the list. The
        // code is trimmed and bound as a parameter because it is text.
        const QString equipe = c.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).asString();
        if (!vazioOuZero(equipe)) {
            sql << QStringLiteral("   AND EQP.CODIGO_EQUIPE_VENDA = :CODIGO_EQUIPE_VENDA");
            parametros << qMakePair(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(equipe.trimmed()));
        }
    }
    // The first number after the parameters is the position of the code column in the SELECT: 1
    // here, and 2 in the lookups that list the description first. Changing the column order of a
    // statement means changing these numbers with it.
    if (!escolhe(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"),
                 F_PesquisaGlobal5
                     ->Open(sql.join(QLatin1Char('\n')), parametros, 1, 2, 3, pgWordSearch)))
        return;
    // The agent's exit must come first, because it writes CODIGO_REPRESENTANTE, which the
    // customer's exit uses to check the link between the two. By region, the customer's exit is
    // run just when a customer is already there.
    DBEdit1Exit();
    if (vFiltro_digitacao_pedido != QStringLiteral("R") || !cliente.isNull())
        runExit(DBEdit4);
}

void TF_DigitacaoPedidoDetalhe::DBEdit1KeyDown(int &Key)
{
    f3(Key, b_representante, [this] { b_representanteClick(); });
}

// Checks the agent against the user's regions ("R") or teams ("E"), then derives from the entity
// code the agent's own code, trade name and usual order form. An empty agent clears those three.
// The checks are skipped when the record is unchanged or while sair is set; the derived fields are
// filled in either case.
void TF_DigitacaoPedidoDetalhe::DBEdit1Exit()
{
    Query &c = Cabecalho();
    const Value entidade = c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE")).value();
    if (!entidade.isNull() && inteiro(entidade) != 0 && RegistroAlterado(&c) && !sair) {
        if (vFiltro_digitacao_pedido == QStringLiteral("R")) {
            const qint64 regiao = inteiro(
                c.fieldByName(QStringLiteral("SEQUENCIAL_REGIAO_VENDA")).value());
            // Asks the same question as the lookup, for one agent: is there a region he works in
            // that the user may use? When the header already has a region, it must be that one.
            QStringList
                sql{QStringLiteral("SELECT R.CODIGO_REPRESENTANTE FROM NUVRA_FIN.REPRESENTANTE R"),
                    QStringLiteral("  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE"),
                    QStringLiteral("  JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON "
                                   "RR.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE"),
                    QStringLiteral("  JOIN NUVRA_FIN.REGIAO_USUARIO RU ON "
                                   "RU.SEQUENCIAL_REGIAO_VENDA = RR.SEQUENCIAL_REGIAO_VENDA"),
                    QStringLiteral(" WHERE E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE_REPRESENTANTE")};
            Parametros parametros{{QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"), entidade}};
            const bool todas = visualizaTodasRegioes();
            if (!todas)
                sql << QStringLiteral("   AND RU.USUARIO = CAST(session_user AS varchar)");
            if (regiao != 0) {
                sql << QStringLiteral(
                    "   AND RR.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA");
                parametros << qMakePair(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), Value(regiao));
            }
            if (consulta(sql, parametros)->isEmpty()) {
                // The texts depend on what was tested: no region given, a region with the user's
                // own permissions, or a region for a user who sees all of them.
                QString texto;
                if (regiao == 0)
                    texto = QStringLiteral("Este representante não está relacionado com pelo menos "
                                           "uma região de venda ou ")
                            + QuebraLinha
                            + QStringLiteral(
                                "não há permissões nas regiões de venda para o usuário ! ");
                else if (!todas)
                    texto = QStringLiteral("Este representante não está relacionado com pelo a "
                                           "região de venda ou ")
                            + QuebraLinha
                            + QStringLiteral(
                                "não há permissões nas região de venda para o usuário ! ");
                else
                    texto = QStringLiteral(
                                "Este representante não está relacionado com a região de venda ou ")
                            + QuebraLinha
                            + QStringLiteral(
                                "não há permissões na região de venda para o usuário ! ");
                // The message comes before the abort, and the lines after this block count on the
                // abort to leave the exit: without it a refused agent would have his data written
                // to the header.
                erp::ui::messageDlg(texto, Icon::Warning, {Result::Ok});
                if (regiao != 0)
                    focaSePuder(DBEdit1);
                erp::abort();
            }
        } else if (vFiltro_digitacao_pedido == QStringLiteral("E")) {
            // Team rule: the agent must be a member of a team of the logged-in user, and of the
            // team in the header when one is given. Other values of the filter than "R" and "E"
            // run neither check.
            QStringList sql{
                QStringLiteral("SELECT R.CODIGO_REPRESENTANTE, R.RAZAO_SOCIAL, R.NOME_FANTASIA"),
                QStringLiteral("  FROM NUVRA_FIN.REPRESENTANTE R"),
                QStringLiteral("  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE"),
                QStringLiteral("  JOIN NUVRA_VEN.EQUIPE_VENDA_MEMBRO M ON M.CODIGO_REPRESENTANTE = "
                               "R.CODIGO_REPRESENTANTE"),
                QStringLiteral(
                    "  JOIN NUVRA_VEN.EQUIPE_VENDA EQP ON EQP.ID_EQUIPE_VENDA = M.ID_EQUIPE_VENDA"),
                QStringLiteral("  JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO U ON U.ID_EQUIPE_VENDA = "
                               "EQP.ID_EQUIPE_VENDA"),
                QStringLiteral(" WHERE U.USERNAME = CAST(session_user AS varchar)"),
                QStringLiteral("   AND E.CODIGO_ENTIDADE = :codigo_entidade_representante")};
            Parametros parametros{{QStringLiteral("codigo_entidade_representante"), entidade}};
            const QString equipe = c.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).asString();
            if (!vazioOuZero(equipe)) {
                sql << QStringLiteral("   AND EQP.CODIGO_EQUIPE_VENDA = :CODIGO_EQUIPE_VENDA");
                parametros << qMakePair(QStringLiteral("CODIGO_EQUIPE_VENDA"),
                                        Value(equipe.trimmed()));
            }
            if (consulta(sql, parametros)->isEmpty()) {
                erp::ui::messageDlg(QStringLiteral(
                                        "Este representante não existe ou não está relacionado")
                                        + QuebraLinha
                                        + QStringLiteral("com a Equipe de Venda informada !"),
                                    Icon::Warning,
                                    {Result::Ok});
                // While vRepresentanteDigitando is set the focus is left where it is; the refusal
                // itself still takes place.
                if (!vRepresentanteDigitando)
                    focaSePuder(DBEdit1);
                erp::abort();
            }
        }
    }
    // Read again rather than reusing the earlier value, so the lines below work with what the
    // header holds at this point. A code that reads as 0 goes to the branch that clears the
    // derived fields.
    const Value atual = c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE")).value();
    if (inteiro(atual) != 0) {
        // Q_Entidade is shared: here it is opened for the agent, and abreCliente reopens it for
        // the customer. Code that needs the agent's row must read it before a customer is loaded.
        Q_Entidade->close();
        Q_Entidade->setParam(QStringLiteral("CODIGO_ENTIDADE"), atual);
        Q_Entidade->open();
        const Value idEntidade = Q_Entidade->isEmpty()
                                     ? Value()
                                     : Q_Entidade->fieldByName(QStringLiteral("ID_ENTIDADE")).value();
        // The codes are chained: the entity code typed gives ID_ENTIDADE, that gives
        // CODIGO_REPRESENTANTE, and that gives VENDA_PADRAO, which becomes the order's
        // FORMA_PEDIDO. The order of these lookups cannot be changed, since each uses the result
        // of one before.
        const Value representante = BuscaValorChave(QStringLiteral("NUVRA_FIN.REPRESENTANTE"),
                                                    QStringLiteral("CODIGO_REPRESENTANTE"),
                                                    QStringLiteral("ID_ENTIDADE"),
                                                    QString(),
                                                    idEntidade);
        gravaCabecalho(QStringLiteral("CODIGO_REPRESENTANTE"), representante);
        gravaCabecalho(QStringLiteral("NOME_FANTASIA_REPRESENTANTE"),
                       Value(BuscaValorChave(QStringLiteral("NUVRA_VEN.ENTIDADE"),
                                             QStringLiteral("FANTASIA"),
                                             QStringLiteral("ID_ENTIDADE"),
                                             QString(),
                                             idEntidade)
                                 .toString()));
        gravaCabecalho(QStringLiteral("FORMA_PEDIDO"),
                       Value(BuscaValorChave(QStringLiteral("NUVRA_FIN.REPRESENTANTE"),
                                             QStringLiteral("VENDA_PADRAO"),
                                             QStringLiteral("CODIGO_REPRESENTANTE"),
                                             QString(),
                                             representante)
                                 .toString()));
        // When teams rule the orders and none was given, the user's team for this agent is filled
        // in. Its exit method runs afterwards, as if the code had been typed, so what depends on
        // the team is brought up to date too.
        if (c.fieldByName(QStringLiteral("CODIGO_EQUIPE_VENDA")).asString().trimmed().isEmpty()
            && vFiltro_digitacao_pedido == QStringLiteral("E")) {
            gravaCabecalho(QStringLiteral("CODIGO_EQUIPE_VENDA"),
                           BuscaEquipeVendaUsuario(representante.toDouble()));
            mostraCampos();
            dbEquipeVendaExit();
        }
    } else if (editando(c)) {
        // Without an agent the fields derived from him are blanked, so the header does not show
        // the name of the agent before. This is done in editing or insertion, when the record can
        // be written.
        gravaCabecalho(QStringLiteral("CODIGO_REPRESENTANTE"), Value());
        gravaCabecalho(QStringLiteral("NOME_FANTASIA_REPRESENTANTE"), Value());
        gravaCabecalho(QStringLiteral("FORMA_PEDIDO"), Value());
    }
    mostraCampos();
    Visualiza_Descontos();
    Agente_OK = Q_Entidade->isActive() && !Q_Entidade->isEmpty();
    // An agent whose entity is inactive is refused here, after his data was filled in, so the user
    // sees whom the message is about.
    if (Agente_OK
        && EntidadeAtiva(Q_Entidade->fieldByName(QStringLiteral("ID_ENTIDADE")).asFloat()) == 0) {
        erp::ui::messageDlg(QStringLiteral("Atenção! Esse Agente encontra-se inativado no Sistema. "
                                           "Verificar o Cadastro de Entidades! "),
                            Icon::Error,
                            {Result::Ok});
        erp::abort();
    }
}

// --- the first item of a new order ----------------------------------------------------------

bool TF_DigitacaoPedidoDetalhe::cabecalhoCompleto() const
{
    // The nine flags are set by the exit methods and by the methods that fill in defaults.
    // Secao_OK is not among them, so a missing commercial section does not hold back the first
    // item.
    return Agente_OK && Cliente_OK && Categoria_OK && DataEntrega_OK && TabelaPreco_OK
           && CondicaoPagamento_OK && EspeciePagamento_OK && NotaDevolucao_Ok
           && QuantidadePrevista_OK;
}

// Called at the end of the exits, so whichever field completes the header opens the first item, no
// matter in which order the user filled them in. A header that is incomplete, or not a new record,
// makes this do nothing.
void TF_DigitacaoPedidoDetalhe::iniciaPrimeiroItem()
{
    Query &c = Cabecalho();
    if (c.state() != erp::db::DataSetState::Insert || !cabecalhoCompleto())
        return;
    // The add button is clicked by code so that the first item takes the same path as one added by
    // the user.
    B_Adiciona->click();
    if (F_DigitacaoPedido != nullptr && F_DigitacaoPedido->origem == QStringLiteral("BO"))
        AjustaControlesRefaturamento();
}

// --- price tables open to the order -----------------------------------------------------------

QString TF_DigitacaoPedidoDetalhe::alimentaSqlTabelaPreco(const QString &pTipo)
{
    // Builds the statement of the price tables this order may use: the customer's own if he has at
    // least one, otherwise those of the agent that are not cancelled. "L" asks for the two
    // captioned columns of the lookup; other values ask for the columns needed to work with the
    // table.
    Query &c = Cabecalho();
    const qint64 cliente = inteiro(c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    const bool lista = pTipo == QStringLiteral("L");
    const QString colunas = lista ? QStringLiteral(
                                "T.DESCRICAO \"Descrição\", T.NUMERO_TABELA \"Número\"")
                                  : QStringLiteral(
                                      "T.DESCRICAO, T.NUMERO_TABELA, T.SEQUENCIAL_TABELA_PRECO, "
                                      "T.VARIACAO_UNIDADE_VENDIDA, T.TIPO_QTDE_NEGOCIADA");
    // The customer's own tables, listed by number. The statement is handed on upper-cased by the
    // letters a to z only, so its captions read "DESCRIçãO" and "NúMERO", as users know them.
    const QString doCliente = QStringLiteral(
        "Select /*PRG#270*/ T.Descricao \"Descrição\", T.Numero_Tabela \"Número\", "
        "T.Descricao, T.Sequencial_Tabela_Preco, T.Numero_Tabela, "
        "T.Variacao_Unidade_Vendida, T.Tipo_Qtde_Negociada\n"
        "  From NUVRA_FIN.Cliente_Tabela_Preco CT\n"
        "  Join NUVRA_VEN.Tabela_Preco T On T.Sequencial_Tabela_Preco = "
        "CT.Sequencial_Tabela_Preco\n"
        " Where CT.Codigo_Cliente = :CODIGO_CLIENTE\n"
        " Order By T.Numero_Tabela");
    {
        // The customer's statement is run once just to learn whether it has rows; its text, not
        // its result, is what goes back to the caller.
        Query q(&DataBase());
        q.setSqlText(doCliente);
        q.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(cliente));
        q.open();
        // The result carries no parameters, so the customer's code is put in place of the marker.
        // The marker is written in capitals already and survives the upper-casing unchanged, and
        // the column CT.CODIGO_CLIENTE is not touched because the search includes the colon.
        if (!q.isEmpty())
            return erp::upperAscii(doCliente).replace(QStringLiteral(":CODIGO_CLIENTE"),
                                                      QString::number(cliente));
    }
    // The three texts are filled in with a single arg call, which replaces the markers at once, so
    // nothing inside an inserted text is taken for a marker.
    QString sql = QStringLiteral(
                      "SELECT %1%2\n  FROM NUVRA_VEN.TABELA_PRECO T\n"
                      "  JOIN NUVRA_VEN.TABELA_PRECO_REPRESENTANTE TR ON "
                      "TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO\n"
                      " WHERE TR.CODIGO_REPRESENTANTE = %3 AND COALESCE(T.CANCELADO, 0) <> 1")
                      .arg(lista ? QStringLiteral("/*PRG#270*/ ") : QString(),
                           colunas,
                           QString::number(inteiro(
                               c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value())));
    // F_DigitacaoPedido needs no test here: without that window parametroLista returns an empty
    // value and tabelaDescentralizada is false.
    if (tabelaDescentralizada())
        sql += QStringLiteral(" AND T.CODIGO_EMPRESA = %1")
                   .arg(inteiro(F_DigitacaoPedido->EmpresaSelecionada()));
    return sql;
}

// When the parameter is 1 price tables belong to a company, and the statements of this window add
// a company condition. The number of a table is then looked up together with the company.
bool TF_DigitacaoPedidoDetalhe::tabelaDescentralizada() const
{
    return parametroLista(QStringLiteral("tabela_preco_descentralizada")).toInt() == 1;
}

// Reads one column of the parameters, opening their query on first use. Without the order list
// window or without a row it returns an empty value, which the callers convert to a number or
// compare, so a missing parameter acts as a switch that is off.
Value TF_DigitacaoPedidoDetalhe::parametroLista(const QString &nome) const
{
    if (F_DigitacaoPedido == nullptr)
        return {};
    Query &p = *F_DigitacaoPedido->Q_Parametros;
    if (!p.isActive())
        p.open();
    return p.isEmpty() ? Value() : p.fieldByName(nome).value();
}

// --- the category -------------------------------------------------------------------------------

QString TF_DigitacaoPedidoDetalhe::sqlCategorias(qint64 categoria, bool regraEmpresa) const
{
    // Builds the statement of the categories open to the order. vFiltroCategoriaVenda decides
    // whose they are: 0 the agent's, 1 the customer's, 2 and 3 those of both. A categoria other
    // than 0 narrows it to that one, which turns the list into a check of a typed code.
    Query &c = Cabecalho();
    const qint64 representante = inteiro(
        c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value());
    const qint64 cliente = inteiro(c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    const qint64 empresa = inteiro(c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    // With both sources each row needs to say where it came from: the "Tipo" column holds R or C,
    // and the outer ORDER BY relies on it and on "Principal". Those two captions exist just when
    // this is true.
    const bool ambas = vFiltroCategoriaVenda == 2 || vFiltroCategoriaVenda == 3;
    // Writes one SELECT for one source. The two differ in the link table, the code compared and
    // the type letter, and otherwise have the same columns in the same order, which UNION
    // requires.
    auto familia = [&](bool doRepresentante) {
        // The first arg call fills markers 1 to 3 together and leaves marker 4 for the second
        // call, which puts in the agent's or the customer's number.
        QString s
            = QStringLiteral(
                  "SELECT C.SEQUENCIAL_CATEGORIA_PEDIDO \"Código\", C.DESCRICAO \"Descrição\", "
                  "COALESCE(L.\"default\", 0) \"Padrão\"%1, C.FATURAMENTO_PRODUTO_FALTA\n"
                  "  FROM NUVRA_VEN.CATEGORIA_PEDIDO C\n"
                  "  JOIN %2 L ON L.SEQUENCIAL_CATEGORIA_PEDIDO = C.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                  " WHERE C.ATIVA = 1 AND L.%3 = %4")
                  .arg(ambas
                           ? QStringLiteral(
                                 ", COALESCE(C.CATEGORIA_DEFAULT, 0) \"Principal\", '%1' \"Tipo\"")
                                 .arg(doRepresentante ? QLatin1Char('R') : QLatin1Char('C'))
                           : QStringLiteral(
                               ", COALESCE(C.CATEGORIA_DEFAULT, 0) AS CATEGORIA_DEFAULT"),
                       doRepresentante ? QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO_REPRESENTANTE")
                                       : QStringLiteral("NUVRA_VEN.CATEGORIA_PEDIDO_CLIENTE"),
                       doRepresentante ? QStringLiteral("CODIGO_REPRESENTANTE")
                                       : QStringLiteral("CODIGO_CLIENTE"))
                  .arg(doRepresentante ? representante : cliente);
        if (categoria != 0)
            s += QStringLiteral(" AND C.SEQUENCIAL_CATEGORIA_PEDIDO = %1").arg(categoria);
        // A category without company permission set (0 or null) is open to all companies; one with
        // it must list the order's company.
        if (regraEmpresa)
            s += QStringLiteral(
                     " AND (COALESCE(C.PERMISSAO_EMPRESA, 0) = 0 OR EXISTS (SELECT 1 FROM "
                     "NUVRA_VEN.CATEGORIA_PEDIDO_EMPRESA CE WHERE CE.SEQUENCIAL_CATEGORIA_PEDIDO = "
                     "C.SEQUENCIAL_CATEGORIA_PEDIDO AND CE.CODIGO_EMPRESA = %1))")
                     .arg(empresa);
        return s;
    };
    // Sorting by position: column 3 is the default mark of the link, column 4 the general default
    // of the category, column 1 the code. The best proposal therefore comes first, and
    // categoriaPadrao relies on that.
    switch (vFiltroCategoriaVenda) {
    case 0:
        return familia(true) + QStringLiteral("\n ORDER BY 3 DESC, 4 DESC, 1");
    case 1:
        return familia(false) + QStringLiteral("\n ORDER BY 3 DESC, 4 DESC, 1");
    default:
        // The type letter sorts first. For 2 the order is descending, so the agent's rows (R) come
        // before the customer's (C); for 3 it is ascending and the customer's come first. A
        // category that belongs to both gives two rows, since their type differs.
        return QStringLiteral("SELECT DISTINCT * FROM (") + familia(true)
               + QStringLiteral("\nUNION\n") + familia(false)
               + QStringLiteral(") CAT\n ORDER BY \"Tipo\" ")
               + (vFiltroCategoriaVenda == 2 ? QStringLiteral("DESC") : QStringLiteral("ASC"))
               + QStringLiteral(", \"Padrão\" DESC, \"Principal\" DESC, \"Código\"");
    }
}

// The category is the first column of each form of the statement, so position 1 is right for
// agent, customer or both.
void TF_DigitacaoPedidoDetalhe::B_CategoriaClick()
{
    setActiveControl(DBEdit3);
    QString sql = sqlCategorias(0, true);
    if (!escolhe(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                 F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch)))
        return;
    DBEdit3Exit();
}

// Checks a changed category, sets what depends on it (tabs, return invoice, credit, the tax
// authority panel) and, where the parameters say so, looks up the billing species anew. An empty
// category just blanks its description.
void TF_DigitacaoPedidoDetalhe::DBEdit3Exit()
{
    Query &c = Cabecalho();
    if (DBEdit3->text().trimmed().isEmpty()) {
        if (editando(c))
            gravaCabecalho(QStringLiteral("DESCRICAO_CATEGORIA"), Value());
        mostraCampos();
        return;
    }
    const Value categoria = c.fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).value();
    // Taken once, before the writes below touch the record, and used again for the species at the
    // end: both parts must agree on whether the user changed something.
    const bool alterado = RegistroAlterado(&c);
    if (!categoria.isNull() && inteiro(categoria) != 0 && alterado) {
        AtualizaAbasCategoria();
        auto descricao = consulta({QStringLiteral(
                                      "SELECT DESCRICAO FROM NUVRA_VEN.CATEGORIA_PEDIDO "
                                      "WHERE SEQUENCIAL_CATEGORIA_PEDIDO = "
                                      ":SEQUENCIAL_CATEGORIA_PEDIDO AND ATIVA = 1")},
                                  {{QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), categoria}});
        gravaCabecalho(QStringLiteral("DESCRICAO_CATEGORIA"),
                       Value(descricao->isEmpty() ? QString() : descricao->field(0).asString()));
        // The category is looked up in the same statement that feeds the lookup, narrowed to the
        // typed code. No row means it is neither the agent's nor the customer's under the current
        // filter, or is not active.
        auto aberta = consulta({sqlCategorias(inteiro(categoria), false)});
        Categoria_OK = !aberta->isEmpty();
        AtualizaCreditoCliente();
        // FATURAMENTO_PRODUTO_FALTA equal to 1 makes the order depend on a return invoice. isEmpty
        // was tested first through Categoria_OK, so the field is read from a real row.
        const bool exigeDevolucao
            = Categoria_OK
              && aberta->fieldByName(QStringLiteral("FATURAMENTO_PRODUTO_FALTA")).asInteger() == 1;
        // When no return invoice is called for, an earlier one is removed and the flag is set at
        // once, or the header would wait for a field the user cannot see. Otherwise the flag is
        // lowered until DBNotaDevolucaoExit accepts an invoice.
        if (!exigeDevolucao) {
            gravaCabecalho(QStringLiteral("NOTA_DEVOLUCAO"), Value());
            pnlNotaDevolucao->hide();
            NotaDevolucao_Ok = true;
        } else {
            pnlNotaDevolucao->show();
            NotaDevolucao_Ok = false;
        }
        mostraCampos();
        // The refusal comes after the panel and the fields were brought up to date, so the window
        // matches the header while the user corrects the code.
        if (!Categoria_OK) {
            erp::ui::messageDlg(
                QStringLiteral("Categoria não localizada! Verifique se a Categoria pertence a este "
                               "Cliente ou Representante, ou se está ativa!"),
                Icon::Warning,
                {Result::Ok});
            focaSePuder(DBEdit3);
            erp::abort();
        }
        Q_Categoria->close();
        Q_Categoria->open();
        gbConsultaSefaz->setVisible(ativaConsultaSEFAZ(categoria.toDouble()));
        // Categoria_OK is true by now, as a refused category has left the method above.
        iniciaPrimeiroItem();
    }
    ExibeNumeroReservadoNota();
    AjustaAlturaPaineis();
    // With this parameter at 1 the species is searched rather than chosen. The category is one of
    // the keys of the search by latest invoiced order, so a new category can bring a new species.
    if (parametroLista(QStringLiteral("busca_especie_cobranca_venda")).toInt() == 1 && alterado) {
        const double especie = buscaEspecieCobrancaPadrao(
            c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
            c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asFloat(),
            c.fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).asFloat(),
            c.fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).asFloat());
        gravaCabecalho(QStringLiteral("ID_ESPECIE_COBRANCA"), Value(especie));
        gravaCabecalho(QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"),
                       Value(BuscaValorChave(QStringLiteral("NUVRA_FIN.ESPECIE_COBRANCA"),
                                             QStringLiteral("DESCRICAO"),
                                             QStringLiteral("ID_ESPECIE_COBRANCA"),
                                             QString(),
                                             Value(especie))
                                 .toString()));
        // The found species is shown but cannot be typed over, and the disabled button also blocks
        // F3.
        DBEdit11->setReadOnly(true);
        B_EspeciePagamento->setEnabled(false);
        mostraCampos();
    }
}

// --- the price table ----------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::B_TabelaPrecoClick()
{
    // The statement comes complete, with its numbers in the text, so no parameters are passed.
    // Both forms of it list the description first and the number second, hence position 2 for the
    // code.
    setActiveControl(DBEdit5);
    if (!escolhe(QStringLiteral("NUMERO_TABELA"),
                 F_PesquisaGlobal5
                     ->Open(alimentaSqlTabelaPreco(QStringLiteral("L")), 2, 1, 3, pgWordSearch)))
        return;
    DBEdit5Exit();
}

// Translates the table's terms into the window's state. Type "P" with variation 1 turns on the
// quantity agreed for the order as a whole, type "I" with variation 1 the quantity per item, so
// the two are not on together. With variation 0 both are off and the two grid columns are hidden.
void TF_DigitacaoPedidoDetalhe::aplicaQuantidadeNegociada(const QString &tipo, double variacao)
{
    if (F_DigitacaoPedido != nullptr) {
        F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto = tipo == QStringLiteral("P")
                                                            && variacao == 1;
        F_DigitacaoPedido->vQtdeNegociadaPorItem = tipo == QStringLiteral("I") && variacao == 1;
    }
    // The columns are found by their caption, so renaming "Nº Itens" or "Preço Mínimo" in the grid
    // needs the same change here.
    for (const QString &titulo : {QStringLiteral("Nº Itens"), QStringLiteral("Preço Mínimo")})
        for (int i = 0; i < cxGridItens->columnCount(); ++i)
            if (cxGridItens->column(i)->caption() == titulo)
                cxGridItens->column(i)->setVisible(variacao > 0);
}

// Accepts a changed price table in three stages: it must not be blocked, it must belong to the
// customer or, if he has none, to the agent, and then its price type, quantity terms and
// description go to the header. A refusal leaves by abort before anything is written.
void TF_DigitacaoPedidoDetalhe::DBEdit5Exit()
{
    Query &c = Cabecalho();
    if (DBEdit5->text().trimmed().isEmpty()) {
        if (editando(c))
            gravaCabecalho(QStringLiteral("DESCRICAO_TABELA_PRECO"), Value());
        mostraCampos();
        return;
    }
    const Value numero = c.fieldByName(QStringLiteral("NUMERO_TABELA")).value();
    if (inteiro(numero) == 0 || !RegistroAlterado(&c))
        return;
    const bool descentralizada = tabelaDescentralizada();
    const Value empresa = c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
    // The latest occurrence decides, by date and then by the higher id within a date. A table
    // blocked (B) on one day and given another situation later is accepted; an occurrence in
    // between does not matter. No occurrence means not blocked.
    auto bloqueio
        = consulta({QStringLiteral("SELECT O.SITUACAO FROM NUVRA_VEN.OCORRENCIA_TABELA_PRECO O"),
                    QStringLiteral("  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = "
                                   "O.SEQUENCIAL_TABELA_PRECO"),
                    QStringLiteral(" WHERE T.NUMERO_TABELA = :NUMERO_TABELA"),
                    QStringLiteral(
                        " ORDER BY O.DATA DESC, O.ID_OCORRENCIA_TABELA_PRECO DESC LIMIT 1")},
                   {{QStringLiteral("NUMERO_TABELA"), numero}});
    if (!bloqueio->isEmpty() && bloqueio->field(0).asString() == QStringLiteral("B")) {
        erp::ui::messageDlg(QStringLiteral("Não é possível realizar esta operação com uma Tabela "
                                           "Bloqueada!"),
                            Icon::Warning,
                            {Result::Ok});
        focaSePuder(DBEdit5);
        erp::abort();
    }
    // The same text is added to more than one statement below, and its parameter is bound in the
    // same cases, so the two have to be kept in step.
    const QString daEmpresa = descentralizada
                                  ? QStringLiteral(" AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA")
                                  : QString();
    const QString colunas = QStringLiteral(
        "SELECT T.TIPO_PRECO, COALESCE(T.TIPO_QTDE_NEGOCIADA, 'I') AS TIPO_QTDE_NEGOCIADA, "
        "COALESCE(T.VARIACAO_UNIDADE_VENDIDA, 0) AS VARIACAO_UNIDADE_VENDIDA FROM "
        "NUVRA_VEN.TABELA_PRECO T");
    // The customer's own tables; the agent's only when the customer has none.
    const QStringList sql{
        colunas,
        QStringLiteral(" WHERE T.NUMERO_TABELA = :NUMERO_TABELA") + daEmpresa,
        QStringLiteral("   AND (EXISTS (SELECT 1 FROM NUVRA_FIN.CLIENTE_TABELA_PRECO CT WHERE "
                       "CT.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO AND "
                       "CT.CODIGO_CLIENTE = :CODIGO_CLIENTE)"),
        QStringLiteral("        OR (NOT EXISTS (SELECT 1 FROM NUVRA_FIN.CLIENTE_TABELA_PRECO CT "
                       "JOIN NUVRA_VEN.TABELA_PRECO T2 ON T2.SEQUENCIAL_TABELA_PRECO = "
                       "CT.SEQUENCIAL_TABELA_PRECO WHERE CT.CODIGO_CLIENTE = :CODIGO_CLIENTE")
            + (descentralizada ? QStringLiteral(" AND T2.CODIGO_EMPRESA = :CODIGO_EMPRESA")
                               : QString())
            + QStringLiteral(")"),
        QStringLiteral("            AND EXISTS (SELECT 1 FROM NUVRA_VEN.TABELA_PRECO_REPRESENTANTE "
                       "TR WHERE TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO AND "
                       "TR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE)))")};
    // The typed number is bound as a value. The company is added when the statement has the
    // company condition.
    Parametros parametros{{QStringLiteral("NUMERO_TABELA"), numero},
                          {QStringLiteral("CODIGO_CLIENTE"),
                           c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()},
                          {QStringLiteral("CODIGO_REPRESENTANTE"),
                           c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()}};
    if (descentralizada)
        parametros << qMakePair(QStringLiteral("CODIGO_EMPRESA"), empresa);
    auto tabela = consulta(sql, parametros);
    if (tabela->isEmpty()) {
        erp::ui::messageDlg(QStringLiteral("Essa Tabela de Preço não pertence ao Cliente ou ao "
                                           "Representante!"),
                            Icon::Warning,
                            {Result::Ok});
        focaSePuder(DBEdit5);
        erp::abort();
    }
    // COALESCE in the statement turns a missing type into "I" and a missing variation into 0, so
    // the code below has a definite value to work with.
    QString tipo = tabela->fieldByName(QStringLiteral("TIPO_QTDE_NEGOCIADA")).asString();
    double variacao = tabela->fieldByName(QStringLiteral("VARIACAO_UNIDADE_VENDIDA")).asFloat();
    // Done before the header is written and the first item can open, so the grid and the two
    // quantity flags already match the new table.
    aplicaQuantidadeNegociada(tipo, variacao);
    gravaCabecalho(QStringLiteral("TIPO_PRECO"),
                   tabela->fieldByName(QStringLiteral("TIPO_PRECO")).value());
    gravaCabecalho(QStringLiteral("VARIACAO_UNIDADE_VENDIDA"), Value(variacao));
    gravaCabecalho(QStringLiteral("TIPO_QTDE_NEGOCIADA"), Value(tipo));
    // The country code of the company picks the description: normally the table's own, and in the
    // other case the table's description followed by that of its index.
    if (v_codigo_pais_empresa != 5860) {
        auto d = consulta({QStringLiteral("SELECT DESCRICAO FROM NUVRA_VEN.TABELA_PRECO T "
                                          "WHERE T.NUMERO_TABELA = :NUMERO_TABELA")
                           + daEmpresa},
                          descentralizada ? Parametros{{QStringLiteral("NUMERO_TABELA"), numero},
                                                       {QStringLiteral("CODIGO_EMPRESA"), empresa}}
                                          : Parametros{{QStringLiteral("NUMERO_TABELA"), numero}});
        gravaCabecalho(QStringLiteral("DESCRICAO_TABELA_PRECO"),
                       Value(d->isEmpty() ? QString() : d->field(0).asString()));
    } else {
        // LEFT JOIN keeps the table even when it has no index. This statement uses the company in
        // either mode.
        auto d = consulta(
            {QStringLiteral("SELECT T.DESCRICAO, T.CODIGO_INDICE, I.DESCRICAO AS DESCRICAO_INDICE, "
                            "COALESCE(T.TIPO_QTDE_NEGOCIADA, 'I') AS TIPO_QTDE_NEGOCIADA, "
                            "COALESCE(T.VARIACAO_UNIDADE_VENDIDA, 0) AS VARIACAO_UNIDADE_VENDIDA"),
             QStringLiteral("  FROM NUVRA_VEN.TABELA_PRECO T LEFT JOIN NUVRA_FIN.INDICE I ON "
                            "I.CODIGO_INDICE = T.CODIGO_INDICE"),
             QStringLiteral(" WHERE T.NUMERO_TABELA = :NUMERO_TABELA AND T.CODIGO_EMPRESA = "
                            ":CODIGO_EMPRESA")},
            {{QStringLiteral("NUMERO_TABELA"), numero},
             {QStringLiteral("CODIGO_EMPRESA"), empresa}});
        QString descricao;
        if (!d->isEmpty()) {
            descricao = d->fieldByName(QStringLiteral("DESCRICAO")).asString();
            IndiceDolarTabela = d->fieldByName(QStringLiteral("CODIGO_INDICE")).asFloat();
            // With an index the two descriptions are joined: a table "Atacado" with an index
            // described as "Dólar" shows as "Atacado - Dólar". Without one the table's description
            // stands alone, with no trailing dash.
            if (!d->fieldByName(QStringLiteral("CODIGO_INDICE")).isNull())
                descricao += QStringLiteral(" - ")
                             + d->fieldByName(QStringLiteral("DESCRICAO_INDICE")).asString();
            tipo = d->fieldByName(QStringLiteral("TIPO_QTDE_NEGOCIADA")).asString();
            variacao = d->fieldByName(QStringLiteral("VARIACAO_UNIDADE_VENDIDA")).asFloat();
            aplicaQuantidadeNegociada(tipo, variacao);
        }
        gravaCabecalho(QStringLiteral("DESCRICAO_TABELA_PRECO"), Value(descricao));
    }
    mostraCampos();
    // The flag has to be set before iniciaPrimeiroItem, which reads it through cabecalhoCompleto.
    // The product mix controls are adjusted first, so the first item opens with them in their new
    // state.
    TabelaPreco_OK = true;
    AtualizaControlesMixProduto();
    iniciaPrimeiroItem();
}

// --- the payment condition ----------------------------------------------------------------------

namespace {

// A condition CP fits the order's price table (by number): a table priced by condition lists it,
// a table priced per item has items for it, a table of one price takes any.
const QString CondicaoDaTabela = QStringLiteral(
    "EXISTS (SELECT 1 FROM NUVRA_VEN.TABELA_PRECO T WHERE T.NUMERO_TABELA = :NUMERO_TABELA AND "
    "(T.TIPO_PRECO = 'UN' OR (T.TIPO_PRECO = 'CA' AND EXISTS (SELECT 1 FROM "
    "NUVRA_VEN.TABELA_PRECO_CONDICAO TC WHERE TC.SEQUENCIAL_TABELA_PRECO = "
    "T.SEQUENCIAL_TABELA_PRECO AND TC.SEQUENCIAL_CONDICAO_PAGAMENTO = "
    "CP.SEQUENCIAL_CONDICAO_PAGAMENTO)) OR (T.TIPO_PRECO = 'CO' AND EXISTS (SELECT 1 FROM "
    "NUVRA_VEN.ITEM_PRECO IP WHERE IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO AND "
    "IP.SEQUENCIAL_CONDICAO_PAGAMENTO = CP.SEQUENCIAL_CONDICAO_PAGAMENTO))))");

// The conditions of the customer's credit situation, with installments, open to the company.
const QString CondicaoDoCliente = QStringLiteral(
    "EXISTS (SELECT 1 FROM NUVRA_FIN.CONDICAO_SITUACAO CS JOIN NUVRA_FIN.CLIENTE CL ON "
    "CL.SEQUENCIAL_SITUACAO_CLIENTE = CS.SEQUENCIAL_SITUACAO_CLIENTE WHERE CL.CODIGO_CLIENTE = "
    ":CODIGO_CLIENTE AND CS.SEQUENCIAL_CONDICAO_PAGAMENTO = CP.SEQUENCIAL_CONDICAO_PAGAMENTO AND "
    "(CS.CODIGO_EMPRESA IS NULL OR CS.CODIGO_EMPRESA = :CODIGO_EMPRESA))");

// These rule texts are fragments: the statement that takes one must name
// NUVRA_VEN.CONDICAO_PAGAMENTO as CP and bind the parameters the fragment mentions. This one needs
// none and asks for at least one installment row.
const QString ComParcelas = QStringLiteral(
    "EXISTS (SELECT 1 FROM NUVRA_VEN.PARCELA_CONDICAO PC WHERE PC.SEQUENCIAL_CONDICAO_PAGAMENTO = "
    "CP.SEQUENCIAL_CONDICAO_PAGAMENTO)");

} // namespace

// One list for the rules above, read from the header at the moment of the call. It has to be asked
// for again after the customer, company or table changes. Through consulta, names that a rule does
// not use are left out.
Parametros TF_DigitacaoPedidoDetalhe::parametrosCondicao() const
{
    Query &c = Cabecalho();
    // The typed table number is a value: bound, never part of the statement.
    return {{QStringLiteral("CODIGO_CLIENTE"),
             c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()},
            {QStringLiteral("CODIGO_EMPRESA"),
             c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value()},
            {QStringLiteral("NUMERO_TABELA"),
             c.fieldByName(QStringLiteral("NUMERO_TABELA")).value()}};
}

void TF_DigitacaoPedidoDetalhe::B_CondicaoPagamentoClick()
{
    setActiveControl(DBEdit6);
    // Offers the conditions that pass the customer, installment and price table rules together,
    // the same rules that DBEdit6Exit applies to a typed code.
    const QString sql = QStringLiteral("SELECT DISTINCT CP.DESCRICAO \"Descrição\", "
                                       "CP.CODIGO_CONDICAO_PAGAMENTO \"Código\" FROM "
                                       "NUVRA_VEN.CONDICAO_PAGAMENTO CP WHERE ")
                        + CondicaoDoCliente + QStringLiteral(" AND ") + ComParcelas
                        + QStringLiteral(" AND ") + CondicaoDaTabela;
    if (!escolhe(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"),
                 F_PesquisaGlobal5->Open(sql, parametrosCondicao(), 2, 1, 3, pgWordSearch)))
        return;
    DBEdit6Exit();
}

// Checks a changed payment condition. The typed code is turned into its description and internal
// sequence, and then the rules are tried one at a time so that the message can name the one that
// failed.
void TF_DigitacaoPedidoDetalhe::DBEdit6Exit()
{
    Query &c = Cabecalho();
    if (DBEdit6->text().trimmed().isEmpty()) {
        // The sequence is blanked with the description, because the billing species are filtered
        // by the sequence and not by the code on screen.
        if (editando(c)) {
            gravaCabecalho(QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO"), Value());
            gravaCabecalho(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), Value());
        }
        mostraCampos();
        return;
    }
    const QString codigo
        = c.fieldByName(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO")).asString().trimmed();
    auto condicao = consulta({QStringLiteral("SELECT SEQUENCIAL_CONDICAO_PAGAMENTO, DESCRICAO FROM "
                                             "NUVRA_VEN.CONDICAO_PAGAMENTO WHERE "
                                             "CODIGO_CONDICAO_PAGAMENTO = :CODIGO")},
                             {{QStringLiteral("CODIGO"), Value(codigo)}});
    // Nothing is checked for a blank code, for a "0" that no condition uses, or for an unchanged
    // record. Another unknown code goes on and is refused by the rules, since no row has it.
    if (codigo.isEmpty() || (condicao->isEmpty() && codigo == QStringLiteral("0"))
        || !RegistroAlterado(&c))
        return;
    // An unknown code writes a null sequence, so the one of the condition before does not stay
    // behind under the new code.
    gravaCabecalho(QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO"),
                   condicao->isEmpty() ? Value(QString()) : condicao->field(1).value());
    gravaCabecalho(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"),
                   condicao->isEmpty() ? Value() : condicao->field(0).value());
    mostraCampos();
    Parametros parametros = parametrosCondicao();
    parametros << qMakePair(QStringLiteral("CODIGO"), Value(codigo));
    // Tries one rule on the typed code and is true when the condition passes. The rule is added to
    // a fixed statement that names the table CP, as the fragments need, and the code and header
    // values are bound.
    auto confere = [&](const QString &regra) {
        return !consulta({QStringLiteral("SELECT 1 FROM NUVRA_VEN.CONDICAO_PAGAMENTO CP WHERE "
                                         "CP.CODIGO_CONDICAO_PAGAMENTO = :CODIGO AND ")
                          + regra},
                         parametros)
                    ->isEmpty();
    };
    if (!confere(CondicaoDoCliente + QStringLiteral(" AND ") + ComParcelas)) {
        erp::ui::messageDlg(QStringLiteral(
                                "Esta Condição de Pagamento não é autorizada para este Cliente!"),
                            Icon::Error,
                            {Result::Ok});
        erp::abort();
    }
    if (!confere(ComParcelas)) {
        erp::ui::messageDlg(QStringLiteral(
                                "Esta Condição de Pagamento não possui parcelas cadastradas !"),
                            Icon::Warning,
                            {Result::Ok});
        erp::abort();
    }
    // The table rule depends on the price type: a "UN" table takes the condition as it is, "CA"
    // must list it, and "CO" must have item prices for it. An empty or unknown table number fails,
    // as the rule looks for the table itself.
    if (!confere(CondicaoDaTabela)) {
        erp::ui::messageDlg(QStringLiteral("Esta Condição de Pagamento não está cadastrada para a "
                                           "tabela de preço informada !"),
                            Icon::Warning,
                            {Result::Ok});
        erp::abort();
    }
    // Reached when no check has aborted. The flag comes first because opening the first item
    // depends on it; discounts and credit are then worked out with the new condition.
    CondicaoPagamento_OK = true;
    iniciaPrimeiroItem();
    Visualiza_Descontos();
    AtualizaCreditoCliente();
}

// --- the billing species ------------------------------------------------------------------------

namespace {

// Text for the smallest installment of a species: the amount with two decimals when its check is
// turned on ("1"), otherwise "Não há". The amount does not matter when the check is off, so a
// value left in the table is not shown.
QString valorMinimoParcela(const Value &valida, const Value &valor)
{
    return valida.toString() == QStringLiteral("1")
               ? erp::formatFloat(QStringLiteral(",0.00"), valor.toDouble())
               : QStringLiteral("Não há");
}

} // namespace

void TF_DigitacaoPedidoDetalhe::B_EspeciePagamentoClick()
{
    setActiveControl(DBEdit11);
    // When the species is searched by the system there is nothing to choose, so the lookup does
    // not open.
    if (parametroLista(QStringLiteral("busca_especie_cobranca_venda")).toInt() != 0)
        return;
    Query &c = Cabecalho();
    // especie_pagamento_cliente holds how many allowed species the customer has, as counted by
    // especiePadrao. Above 0 the customer's list rules, at 0 the agent's; DBEdit11Exit makes the
    // same choice, so the list and the check agree.
    const bool doCliente = especie_pagamento_cliente != 0;
    // The markers receive the link table and its key column, both from fixed texts; the condition
    // and the code are bound. The CASE shows known types in words and leaves others as they are
    // stored.
    const QString sql
        = QStringLiteral(
              "SELECT E.DESCRICAO \"Descrição\", E.ID_ESPECIE_COBRANCA \"Código\", CASE E.TIPO "
              "WHEN 'CO' "
              "THEN 'Cobrança' WHEN 'CA' THEN 'Carteira' WHEN 'CH' THEN 'Cheque-Pré' WHEN 'AV' "
              "THEN "
              "'À Vista' WHEN 'CT' THEN 'Cartão de Crédito' ELSE E.TIPO END \"Tipo\"\n"
              "  FROM NUVRA_FIN.ESPECIE_COBRANCA E\n"
              " WHERE "
              "NUVRA_FIN.PKG_ESPECIE_COBRANCA__ESPECIE_COBRANCA_PERMITIDA(E.ID_ESPECIE_COBRANCA, "
              ":CONDICAO) = 1\n   AND EXISTS (SELECT 1 FROM %1 L WHERE L.ID_ESPECIE_COBRANCA = "
              "E.ID_ESPECIE_COBRANCA AND L.%2 = :CODIGO)")
              .arg(doCliente ? QStringLiteral("NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE")
                             : QStringLiteral("NUVRA_FIN.ESPECIE_COBRANCA_REPRES"),
                   doCliente ? QStringLiteral("CODIGO_CLIENTE")
                             : QStringLiteral("CODIGO_REPRESENTANTE"));
    const Parametros
        parametros{{QStringLiteral("CONDICAO"),
                    Value(c.fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).asFloat())},
                   {QStringLiteral("CODIGO"),
                    c.fieldByName(doCliente ? QStringLiteral("CODIGO_CLIENTE")
                                            : QStringLiteral("CODIGO_REPRESENTANTE"))
                        .value()}};
    // The statement is run once before the lookup so that an empty list gives an explanation in
    // place of an empty window.
    if (consulta({sql}, parametros)->isEmpty()) {
        erp::ui::messageDlg(doCliente
                                ? QStringLiteral("As Espécies de Cobrança permitidas neste Cliente "
                                                 "não estão cadastradas na Condição, verifique!")
                                : QStringLiteral("As Espécies de Cobrança permitidas neste "
                                                 "Representante não estão cadastradas na "
                                                 "Condição, verifique!"),
                            Icon::Warning,
                            {Result::Ok});
        erp::abort();
    }
    if (!escolhe(QStringLiteral("ID_ESPECIE_COBRANCA"),
                 F_PesquisaGlobal5->Open(sql, parametros, 2, 1, 3, pgWordSearch)))
        return;
    DBEdit11Exit();
}

// Checks a changed billing species twice: that the payment condition allows it, and that it
// belongs to the customer or the agent. The second check is left out when the system searches the
// species itself.
void TF_DigitacaoPedidoDetalhe::DBEdit11Exit()
{
    Query &c = Cabecalho();
    if (DBEdit11->text().trimmed().isEmpty()) {
        if (editando(c)) {
            gravaCabecalho(QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"), Value());
            gravaCabecalho(QStringLiteral("TIPO_ESPECIE_COBRANCA"), Value());
            gravaCabecalho(QStringLiteral("DESCR_VALOR_MIN_PARCELA"), Value());
        }
        mostraCampos();
        return;
    }
    const Value especie = c.fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).value();
    if (especie.isNull() || inteiro(especie) == 0 || !RegistroAlterado(&c))
        return;
    const Value condicao = c.fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).value();
    // Without a payment condition there is nothing to test the species against, so this part,
    // which also fills in description, type and minimum installment, waits until there is one.
    if (condicao.toDouble() > 0) {
        auto e = consulta({QStringLiteral("SELECT DESCRICAO, TIPO, VALIDA_MINIMO_PARCELAS, "
                                          "VALOR_MINIMO_PARCELA FROM NUVRA_FIN.ESPECIE_COBRANCA"),
                           QStringLiteral(
                               " WHERE ID_ESPECIE_COBRANCA = :ID AND "
                               "NUVRA_FIN.PKG_ESPECIE_COBRANCA__ESPECIE_COBRANCA_PERMITIDA("
                               "ID_ESPECIE_COBRANCA, :CONDICAO) = 1")},
                          {{QStringLiteral("ID"), especie}, {QStringLiteral("CONDICAO"), condicao}});
        if (e->isEmpty()) {
            erp::ui::messageDlg(QStringLiteral(
                                    "Essa Espécie Cobrança não localizada ou não permitida "
                                    "para a Condição de Pagamento!"),
                                Icon::Warning,
                                {Result::Ok});
            // The description and the minimum of the earlier species are removed before the abort,
            // or they would stand beside a code they do not belong to.
            gravaCabecalho(QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"), Value());
            gravaCabecalho(QStringLiteral("DESCR_VALOR_MIN_PARCELA"), Value());
            mostraCampos();
            erp::abort();
        }
        gravaCabecalho(QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"), e->field(0).value());
        gravaCabecalho(QStringLiteral("TIPO_ESPECIE_COBRANCA"), e->field(1).value());
        gravaCabecalho(QStringLiteral("DESCR_VALOR_MIN_PARCELA"),
                       Value(valorMinimoParcela(e->field(2).value(), e->field(3).value())));
        mostraCampos();
    }
    // Each branch names its own table and key column, and the bound code is taken from the header
    // by the same switch, so the three choices must change together.
    if (parametroLista(QStringLiteral("busca_especie_cobranca_venda")).toInt() == 0) {
        const bool doCliente = especie_pagamento_cliente != 0;
        const bool permitida
            = !consulta({doCliente
                             ? QStringLiteral(
                                 "SELECT 1 FROM NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE "
                                 "WHERE ID_ESPECIE_COBRANCA = :ID AND CODIGO_CLIENTE = :CODIGO")
                             : QStringLiteral("SELECT 1 FROM NUVRA_FIN.ESPECIE_COBRANCA_REPRES "
                                              "WHERE ID_ESPECIE_COBRANCA = :ID AND "
                                              "CODIGO_REPRESENTANTE = :CODIGO")},
                        {{QStringLiteral("ID"), especie},
                         {QStringLiteral("CODIGO"),
                          c.fieldByName(doCliente ? QStringLiteral("CODIGO_CLIENTE")
                                                  : QStringLiteral("CODIGO_REPRESENTANTE"))
                              .value()}})
                   ->isEmpty();
        if (!permitida) {
            erp::ui::messageDlg(doCliente ? QStringLiteral(
                                    "Essa Espécie Cobrança não é autorizada para este Cliente!")
                                          : QStringLiteral(
                                              "Essa Espécie Cobrança não é deste Representante!"),
                                Icon::Warning,
                                {Result::Ok});
            erp::abort();
        }
    }
    EspeciePagamento_OK = true;
    // The type read here was written a few lines above when a payment condition is set, so the
    // card panel follows the species just accepted.
    const bool cartao = c.fieldByName(QStringLiteral("TIPO_ESPECIE_COBRANCA")).asString()
                        == QStringLiteral("CT");
    pnlSituacaoPagamento->setVisible(cartao);
    // The starting text is written just when there is no card situation yet; one already recorded
    // is kept.
    if (cartao && editando(c) && c.fieldByName(QStringLiteral("DESCRICAO_CARTAO_SITUACAO")).isNull())
        gravaCabecalho(QStringLiteral("DESCRICAO_CARTAO_SITUACAO"),
                       Value(QStringLiteral("Aguardando geração do link.")));
    // The panel is laid out after its visibility has changed, and the focus is moved last, after
    // the first item had its chance to open.
    AjustaPainelSituacaoCliente();
    iniciaPrimeiroItem();
    focaSePuder(CheckBox1);
}

// --- the customer -------------------------------------------------------------------------------

namespace {

const QString SemRegiao = QStringLiteral(
    " Este cliente não tem uma região de venda cadastrada.\r Cadastre uma região para o cliente ou "
    "informe uma região \r na tela de seleção de pedidos.");

/// Customers (by entity) with a live link to the agent :REPRESENTANTE.
const QString VinculoVivo = QStringLiteral(
    "SELECT 1 FROM NUVRA_FIN.CLIENTE_REPRESENTANTE CR\n"
    "  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = CR.CODIGO_CLIENTE\n"
    "  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE\n"
    " WHERE CR.CODIGO_REPRESENTANTE = :REPRESENTANTE AND E.CODIGO_ENTIDADE = :ENTIDADE\n"
    "   AND CR.DATA_EXCLUSAO IS NULL AND CR.USUARIO_EXCLUSAO IS NULL");

} // namespace

// Puts the agent's regions into the working list under key 2, for statements that read
// NUVRA.CLAUSULA_IN with CHAVE = 2. It is called just before such a statement is built, and it
// reads the agent from the header, so the agent must be set by then.
void TF_DigitacaoPedidoDetalhe::regioesDoAgenteNaLista()
{
    // The list is emptied first, or the regions of an agent used earlier would still let customers
    // through.
    LimpaClausulaIn(2);
    auto regioes
        = consulta({QStringLiteral("SELECT DISTINCT SEQUENCIAL_REGIAO_VENDA FROM "
                                   "NUVRA_FIN.REGIAO_REPRESENTANTE WHERE "
                                   "CODIGO_REPRESENTANTE = :REPRESENTANTE")},
                   {{QStringLiteral("REPRESENTANTE"),
                     Cabecalho().fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()}});
    // An agent without regions puts in the single value 0, which stands for no region elsewhere in
    // this code too. The list is then not empty but matches no customer with a real region.
    if (regioes->isEmpty())
        InsereClausulaIn(2, Value(0));
    for (int r = 0; r < regioes->recordCount(); ++r)
        InsereClausulaIn(2, regioes->valueAt(r, 0));
}

// Lists the customers linked to the agent. When orders go by region and an agent is given, the
// customer's region must match as well: the one in the header, or one of the agent's if the header
// has none.
void TF_DigitacaoPedidoDetalhe::B_ClienteClick()
{
    setActiveControl(DBEdit4);
    Query &c = Cabecalho();
    const Value agente = c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value();
    QStringList sql{
        QStringLiteral("SELECT DISTINCT E.CODIGO_ENTIDADE \"Código\", E.FANTASIA \"Fantasia\", "
                       "E.RAZAO_SOCIAL \"Razão Social\", E.CNPJ \"CNPJ\""),
        QStringLiteral("  FROM NUVRA_VEN.V_ENTIDADE E"),
        QStringLiteral("  JOIN NUVRA_FIN.CLIENTE C ON C.ID_ENTIDADE = E.ID_ENTIDADE"),
        QStringLiteral(
            "  JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE"),
        QStringLiteral(" WHERE 1 = 1")};
    // The link must be live: both the date and the user of its exclusion are null. The agent's
    // number is filled in by whichever branch below uses the text.
    const QString vivo = QStringLiteral("   AND CR.CODIGO_REPRESENTANTE = %1 AND CR.DATA_EXCLUSAO "
                                        "IS NULL AND CR.USUARIO_EXCLUSAO IS NULL");
    bool confere = false;
    if (vFiltro_digitacao_pedido != QStringLiteral("R")) {
        if (!agente.isNull())
            sql << vivo.arg(inteiro(agente));
    } else if (!c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE")).isNull()) {
        // Marks that the list was limited by agent and region, which decides below how the chosen
        // customer is taken over.
        confere = true;
        sql << vivo.arg(inteiro(agente));
        const qint64 regiao = inteiro(
            c.fieldByName(QStringLiteral("SEQUENCIAL_REGIAO_VENDA")).value());
        if (regiao != 0) {
            sql << QStringLiteral("   AND C.SEQUENCIAL_REGIAO_VENDA = %1").arg(regiao);
        } else {
            regioesDoAgenteNaLista();
            sql << QStringLiteral("   AND C.SEQUENCIAL_REGIAO_VENDA IN (SELECT NUMERO FROM "
                                  "NUVRA.CLAUSULA_IN WHERE CHAVE = 2)");
        }
    }
    sql << QStringLiteral(" ORDER BY 2");
    if (!escolhe(QStringLiteral("CODIGO_ENTIDADE_CLIENTE"),
                 F_PesquisaGlobal5->Open(sql.join(QLatin1Char('\n')), 1, 2, 3, pgWordSearch)))
        return;
    // After a list limited that way the ordinary exit is enough. Otherwise the customer's data and
    // region are filled in from his entity code and the agent is derived from him where possible.
    if (confere)
        DBEdit4Exit();
    else
        PreencheClientePorEntidade();
}

void TF_DigitacaoPedidoDetalhe::DBEdit4KeyDown(int &Key)
{
    // A pressed Esc seldom gets here: while the window runs, its "Sair" shortcut takes the key
    // first and closes the window, as in every editor.
    if (Key == 27) {
        // Clearing the key keeps the edit from handling Esc as well. The focus goes back to the
        // agent, or to the panel when the agent's field cannot take it.
        Key = 0;
        if (!focaSePuder(DBEdit1))
            focaSePuder(Panel_AgenteCliente);
        return;
    }
    f3(Key, B_Cliente, [this] { B_ClienteClick(); });
}

// Fills the header from the customer's entity code alone, then looks for the agents who can serve
// him in his region. It is the way in when a customer was given before an agent.
void TF_DigitacaoPedidoDetalhe::PreencheClientePorEntidade()
{
    Query &c = Cabecalho();
    const Value entidade = c.fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).value();
    if (!DBEdit4->text().trimmed().isEmpty() && RegistroAlterado(&c) && !sair) {
        abreCliente(entidade);
        // An unknown entity gives an open but empty Q_Cliente; null is then written in place of
        // the earlier customer's code and name.
        gravaCabecalho(QStringLiteral("CODIGO_CLIENTE"),
                       Q_Cliente->isEmpty()
                           ? Value()
                           : Q_Cliente->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
        gravaCabecalho(QStringLiteral("NOME_CLIENTE"),
                       Q_Cliente->isEmpty()
                           ? Value()
                           : Q_Cliente->fieldByName(QStringLiteral("NOME")).value());
        // Kept outside the header for DBEdit4Exit, which shows the export tab when it is "EX".
        vUf_Cliente = Q_Cliente->isEmpty()
                          ? QString()
                          : Q_Cliente->fieldByName(QStringLiteral("UF")).asString();
    }
    // Must follow the write of CODIGO_CLIENTE, from which the region is looked up, and come before
    // the statement below, which filters by the region written here. A customer without a region
    // ends the method there.
    regiaoDoCliente();
    // The inner SELECT gives one row for each agent with a live link who works in the region; the
    // outer one adds their number to every row. A customer with two such agents gives two rows,
    // both with QTDE_AGENTE 2, so reading the first row is enough.
    auto agentes = consulta(
        {QStringLiteral("WITH A AS (SELECT DISTINCT EC.CODIGO_ENTIDADE, ER.CODIGO_ENTIDADE AS "
                        "ENTIDADE_REPRESENTANTE"),
         QStringLiteral("  FROM NUVRA_VEN.ENTIDADE EC"),
         QStringLiteral("  JOIN NUVRA_FIN.CLIENTE C ON C.ID_ENTIDADE = EC.ID_ENTIDADE"),
         QStringLiteral(
             "  JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE"),
         QStringLiteral("       AND CR.DATA_EXCLUSAO IS NULL AND CR.USUARIO_EXCLUSAO IS NULL"),
         QStringLiteral("  JOIN NUVRA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = "
                        "CR.CODIGO_REPRESENTANTE"),
         QStringLiteral("  JOIN NUVRA_VEN.ENTIDADE ER ON ER.ID_ENTIDADE = R.ID_ENTIDADE"),
         QStringLiteral("  JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON RR.CODIGO_REPRESENTANTE = "
                        "R.CODIGO_REPRESENTANTE"),
         QStringLiteral("  JOIN NUVRA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = "
                        "RR.SEQUENCIAL_REGIAO_VENDA"),
         QStringLiteral(" WHERE RV.SEQUENCIAL_REGIAO_VENDA = :regiao_venda AND EC.CODIGO_ENTIDADE "
                        "= :codigo_entidade"),
         QStringLiteral("   AND EXISTS (SELECT 1 FROM NUVRA_FIN.REGIAO_USUARIO RU WHERE "
                        "RU.SEQUENCIAL_REGIAO_VENDA = RV.SEQUENCIAL_REGIAO_VENDA))"),
         QStringLiteral(
             "SELECT A.*, COUNT(*) OVER (PARTITION BY A.CODIGO_ENTIDADE) AS QTDE_AGENTE FROM A")},
        {{QStringLiteral("regiao_venda"),
          c.fieldByName(QStringLiteral("SEQUENCIAL_REGIAO_VENDA")).value()},
         {QStringLiteral("codigo_entidade"), entidade}});
    if (agentes->isEmpty()) {
        erp::ui::messageDlg(QStringLiteral(
                                "Não existe Representante relacionado com este cliente!"),
                            Icon::Warning,
                            {Result::Ok});
        if (!focaSePuder(DBEdit4))
            focaSePuder(Panel_AgenteCliente);
        erp::abort();
    }
    // Exactly one agent leaves no doubt, so he is taken over. With several the choice stays with
    // the user.
    if (!DBEdit1->text().trimmed().isEmpty()
        && agentes->fieldByName(QStringLiteral("QTDE_AGENTE")).asInteger() == 1) {
        // The agent is written before the exits run. DBEdit4Exit calls this method when the header
        // has no agent, so with the agent in place the two do not call each other again.
        gravaCabecalho(QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"),
                       agentes->fieldByName(QStringLiteral("ENTIDADE_REPRESENTANTE")).value());
        mostraCampos();
        // The agent's exit goes first, since it derives CODIGO_REPRESENTANTE, which the customer's
        // exit needs to check the link.
        DBEdit1Exit();
        DBEdit4Exit();
    }
}

// Loads the customer for an entity code. Q_Cliente also takes the order's company, so the company
// must be in the header. Either query may come back empty, and callers test that before they read.
// From here on Q_Entidade holds the customer and no longer the agent.
void TF_DigitacaoPedidoDetalhe::abreCliente(const Value &entidade)
{
    Query &c = Cabecalho();
    Q_Entidade->close();
    Q_Entidade->setParam(QStringLiteral("CODIGO_ENTIDADE"), entidade);
    Q_Entidade->open();
    Q_Cliente->close();
    Q_Cliente->setParam(QStringLiteral("CODIGO_ENTIDADE"), entidade);
    Q_Cliente->setParam(QStringLiteral("CODIGO_EMPRESA"),
                        c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value());
    Q_Cliente->open();
}

// Copies the customer's own region, with its name, into the header. It needs CODIGO_CLIENTE to be
// set. A customer without a region is refused with a message and an abort, so callers can count on
// a region after it returns.
void TF_DigitacaoPedidoDetalhe::regiaoDoCliente()
{
    Query &c = Cabecalho();
    const Value regiao = BuscaValorChave(QStringLiteral("NUVRA_FIN.CLIENTE"),
                                         QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                         QStringLiteral("CODIGO_CLIENTE"),
                                         QString(),
                                         c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    if (regiao.isNull()) {
        erp::ui::messageDlg(SemRegiao, Icon::Information, {Result::Ok});
        erp::abort();
    }
    gravaCabecalho(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), regiao);
    gravaCabecalho(QStringLiteral("REGIAO_VENDA"),
                   BuscaValorChave(QStringLiteral("NUVRA_FIN.REGIAO_VENDA"),
                                   QStringLiteral("NOME"),
                                   QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                   QString(),
                                   regiao));
    mostraCampos();
}

// Takes over a species found by the program, with its description, type and minimum installment.
// It runs none of the checks of DBEdit11Exit and leaves EspeciePagamento_OK alone; callers who
// want the flag set it themselves. An unknown species writes its code and blanks the other three.
void TF_DigitacaoPedidoDetalhe::tomaEspecie(const Value &especie)
{
    auto e = consulta({QStringLiteral("SELECT DESCRICAO, TIPO, VALIDA_MINIMO_PARCELAS, "
                                      "VALOR_MINIMO_PARCELA FROM NUVRA_FIN.ESPECIE_COBRANCA WHERE "
                                      "ID_ESPECIE_COBRANCA = :ID")},
                      {{QStringLiteral("ID"), especie}});
    gravaCabecalho(QStringLiteral("ID_ESPECIE_COBRANCA"), especie);
    gravaCabecalho(QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"),
                   e->isEmpty() ? Value() : e->field(0).value());
    gravaCabecalho(QStringLiteral("TIPO_ESPECIE_COBRANCA"),
                   e->isEmpty() ? Value() : e->field(1).value());
    gravaCabecalho(QStringLiteral("DESCR_VALOR_MIN_PARCELA"),
                   e->isEmpty()
                       ? Value()
                       : Value(valorMinimoParcela(e->field(2).value(), e->field(3).value())));
    mostraCampos();
}

// The central step of the header: it ties the customer to the agent, loads him, and then proposes
// section, category, price table, condition and species for him. The proposals build on each
// other, so their order below matters.
void TF_DigitacaoPedidoDetalhe::DBEdit4Exit()
{
    Query &c = Cabecalho();
    // Reads the header at the time of each call, so a value written by one step is seen by the
    // next.
    auto campo = [&c](const char *nome) { return c.fieldByName(QString::fromUtf8(nome)).value(); };
    // 1
    if (DBEdit4->text().trimmed().isEmpty()) {
        // An emptied customer blanks his code and name, and the rest of the header stays as it is.
        if (editando(c)) {
            gravaCabecalho(QStringLiteral("CODIGO_CLIENTE"), Value());
            gravaCabecalho(QStringLiteral("NOME_CLIENTE"), Value());
            mostraCampos();
        }
        return;
    }
    // 2, 3
    if (campo("CODIGO_ENTIDADE_REPRESENTANTE").isNull() && RegistroAlterado(&c))
        PreencheClientePorEntidade();
    // The old and new entity codes are compared here and again near the end. For the same customer
    // the region in the header still holds; for a new one it has to be found again.
    vcodClienteNovo = campo("CODIGO_ENTIDADE_CLIENTE").toDouble();
    const bool mesmoCliente = vcodClienteAntigo == vcodClienteNovo;
    const bool busca = parametroLista(QStringLiteral("busca_especie_cobranca_venda")).toInt() != 0;
    // 4
    if (!campo("CODIGO_ENTIDADE_REPRESENTANTE").isNull()
        && !campo("CODIGO_ENTIDADE_CLIENTE").isNull() && RegistroAlterado(&c)) {
        // 5: the customer belongs to the agent (and to his regions when orders go by region).
        Parametros vinculo{{QStringLiteral("REPRESENTANTE"), campo("CODIGO_REPRESENTANTE")},
                           {QStringLiteral("ENTIDADE"), campo("CODIGO_ENTIDADE_CLIENTE")}};
        // By team or other filter a live link between agent and customer is enough; the region
        // plays no part.
        if (vFiltro_digitacao_pedido != QStringLiteral("R")) {
            if (consulta({VinculoVivo}, vinculo)->isEmpty()) {
                erp::ui::messageDlg(QStringLiteral("Este Cliente não é deste Representante!"),
                                    Icon::Warning,
                                    {Result::Ok});
                focaSePuder(DBEdit4);
                erp::abort();
            }
        } else {
            QString sql = VinculoVivo;
            // A region in the header limits the check just while the customer is the same. For a
            // new customer that region may come from the one before, so the customer's region is
            // tested against the agent's regions.
            const qint64 regiao = inteiro(campo("SEQUENCIAL_REGIAO_VENDA"));
            if (regiao != 0 && mesmoCliente) {
                // The added condition relies on the alias C of the customer in VinculoVivo.
                sql += QStringLiteral("\n   AND C.SEQUENCIAL_REGIAO_VENDA = :REGIAO");
                vinculo << qMakePair(QStringLiteral("REGIAO"), Value(regiao));
            } else {
                regioesDoAgenteNaLista();
                sql += QStringLiteral("\n   AND C.SEQUENCIAL_REGIAO_VENDA IN (SELECT NUMERO FROM "
                                      "NUVRA.CLAUSULA_IN WHERE CHAVE = 2)");
            }
            if (consulta({sql}, vinculo)->isEmpty()) {
                erp::ui::messageDlg(QStringLiteral(
                                        "Este Cliente não é deste Representante ou o "
                                        "Cliente não pertence a Região de Venda informada!"),
                                    Icon::Warning,
                                    {Result::Ok});
                // By region a refused customer is also taken out of the header; the field is then
                // empty and ready for another code.
                gravaCabecalho(QStringLiteral("CODIGO_ENTIDADE_CLIENTE"), Value());
                mostraCampos();
                focaSePuder(DBEdit4);
                erp::abort();
            }
        }
        // 6
        if (!DBEdit4->text().trimmed().isEmpty() && RegistroAlterado(&c) && !sair) {
            // 7
            gravaCabecalho(QStringLiteral("ID_ESPECIE_COBRANCA"), Value());
            // The species was cleared just before, so the steps below look for one for the new
            // customer and do not keep the earlier one.
            abreCliente(campo("CODIGO_ENTIDADE_CLIENTE"));
            gravaCabecalho(QStringLiteral("CODIGO_CLIENTE"),
                           Q_Cliente->isEmpty()
                               ? Value()
                               : Q_Cliente->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
            gravaCabecalho(QStringLiteral("NOME_CLIENTE"),
                           Q_Cliente->isEmpty()
                               ? Value()
                               : Q_Cliente->fieldByName(QStringLiteral("NOME")).value());
            mostraCampos();
            mostraAba(Tab_Exp, vUf_Cliente == QStringLiteral("EX"));
            // 8
            if (!Q_Cliente->isEmpty()) {
                ExibeLimitesRede();
                // The type of the credit limit decides its caption: "D" is a limit for a day,
                // other values a limit for each order.
                Label20->setText(
                    Q_Cliente->fieldByName(QStringLiteral("TIPO_LIMITE_PEDIDO")).asString()
                            == QStringLiteral("D")
                        ? QStringLiteral("Limite p/ Dia")
                        : QStringLiteral("Limite p/ Pedido"));
            }
            // 9, 10
            Visualiza_Descontos();
            // Set before the proposals, because several of them end in iniciaPrimeiroItem, which
            // needs it. It also allows the check for an inactive customer at the end.
            Cliente_OK = true;
            abreLocalEntrega();
            // 11
            if (!(inteiro(campo("SEQUENCIAL_REGIAO_VENDA")) != 0 && mesmoCliente))
                regiaoDoCliente();
            // 12
            if (!sair)
                categoriaPadrao();
            // The flag follows the header whether the category was proposed just now or was there
            // before; a code that reads as 0 leaves it open.
            Categoria_OK = inteiro(campo("SEQUENCIAL_CATEGORIA_PEDIDO")) != 0;
            // 13
            if (!Q_Cliente->isEmpty()
                && Q_Cliente->fieldByName(QStringLiteral("TEM_SECAO")).asInteger() == 0) {
                // Without sections there is no section to wait for, and the price table is
                // proposed here. For a customer with sections the table comes from the section in
                // DBEdit9Exit. The table is settled before the condition, which is filtered by
                // table, and the condition before the species, which is filtered by condition.
                Secao_OK = true;
                if (!sair)
                    tabelaPadrao();
            }
            // 14
            if (!sair)
                condicaoPadrao();
            // 15
            if (editando(c))
                especieDoClienteOuAgente(busca);
            // 16
            if ((campo("ID_ESPECIE_COBRANCA").isNull() || RegistroAlterado(&c)) && !sair)
                especiePadrao(busca);
            // 17
            if (!campo("CODIGO_CLIENTE").isNull())
                VerificaEnderecosCliente(campo("CODIGO_CLIENTE"));
            // 18
            pnlSituacaoPagamento->setVisible(
                c.fieldByName(QStringLiteral("TIPO_ESPECIE_COBRANCA")).asString()
                == QStringLiteral("CT"));
            // Follows the change of the card panel just above, whose visibility affects the
            // layout.
            AjustaPainelSituacaoCliente();
            // On a new order with a valid agent the user is taken to what is still missing, or
            // straight to the first item.
            if (c.state() == erp::db::DataSetState::Insert && Agente_OK)
                focoOuPrimeiroItem();
        }
        // 19
        AtualizaControlesMixProduto();
    }
    // 20, 21
    Visualiza_Descontos();
    if (vcodClienteAntigo != vcodClienteNovo) {
        // A new customer makes the earlier credit limit result worthless, so the mark is taken
        // back before the credit is updated below, and the default freight is loaded again.
        vExecutouAtualizacaoLimiteCredCliente = false;
        CarregaModalidadeFretePadrao();
    }
    // 22
    if (!c.fieldByName(QStringLiteral("codigo_entidade_cliente")).asString().trimmed().isEmpty())
        AtualizaCreditoCliente();
    // 23
    if (Cliente_OK) {
        // The active mark belongs to the entity, so the customer's code is first turned into
        // ID_ENTIDADE. The same question is asked for the agent in DBEdit1Exit.
        const Value idEntidade = BuscaValorChave(QStringLiteral("NUVRA_FIN.CLIENTE"),
                                                 QStringLiteral("ID_ENTIDADE"),
                                                 QStringLiteral("CODIGO_CLIENTE"),
                                                 QString(),
                                                 campo("CODIGO_CLIENTE"));
        if (EntidadeAtiva(idEntidade.toDouble()) == 0) {
            erp::ui::messageDlg(QStringLiteral(
                                    "Atenção! Esse Cliente encontra-se inativado no Sistema. "
                                    "Verificar o Cadastro de Entidades! "),
                                Icon::Error,
                                {Result::Ok});
            erp::abort();
        }
    }
}

// Proposes a category when there is just one to choose or when the first row is marked as default.
// On an existing order a category already given is kept; on a new one it may be replaced.
void TF_DigitacaoPedidoDetalhe::categoriaPadrao()
{
    Query &c = Cabecalho();
    auto categorias = consulta({sqlCategorias(0, true)});
    if (categorias->isEmpty())
        return;
    // Codes are counted and not rows, because a category of both agent and customer comes in two
    // rows. Rows 5 (R) and 5 (C) make one distinct code, so 5 is proposed although the list has
    // two rows.
    QSet<qint64> distintas;
    for (int r = 0; r < categorias->recordCount(); ++r)
        distintas.insert(categorias->valueAt(r, 0).toInt());
    categorias->first();
    // Field 2 is the default mark of the link. Just the first row is looked at, since the
    // statement sorts marked rows first, within the agent's or the customer's group when both are
    // listed.
    const bool padrao = categorias->field(2).asInteger() == 1;
    if ((distintas.size() == 1 || padrao)
        && (c.state() == erp::db::DataSetState::Insert
            || inteiro(c.fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).value()) == 0)) {
        gravaCabecalho(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), categorias->field(0).value());
        gravaCabecalho(QStringLiteral("DESCRICAO_CATEGORIA"), categorias->field(1).value());
        mostraCampos();
        // Runs the category's exit as if it had been typed, so the flag, the return invoice panel
        // and the rest follow the proposal.
        DBEdit3Exit();
    }
}

// Takes over the current row of a table query, which must have the columns chosen in tabelaPadrao.
// unica tells that there is no other table to choose, and the edit and its button are then locked.
void TF_DigitacaoPedidoDetalhe::tomaTabela(Query &tabela, bool unica)
{
    gravaCabecalho(QStringLiteral("NUMERO_TABELA"),
                   tabela.fieldByName(QStringLiteral("NUMERO_TABELA")).value());
    gravaCabecalho(QStringLiteral("DESCRICAO_TABELA_PRECO"),
                   tabela.fieldByName(QStringLiteral("DESCRICAO")).value());
    const QString tipo = tabela.fieldByName(QStringLiteral("TIPO_QTDE_NEGOCIADA")).asString();
    const double variacao = tabela.fieldByName(QStringLiteral("VARIACAO_UNIDADE_VENDIDA")).asFloat();
    gravaCabecalho(QStringLiteral("TIPO_QTDE_NEGOCIADA"), Value(tipo));
    gravaCabecalho(QStringLiteral("VARIACAO_UNIDADE_VENDIDA"), Value(variacao));
    gravaCabecalho(QStringLiteral("TIPO_PRECO"),
                   tabela.fieldByName(QStringLiteral("TIPO_PRECO")).value());
    habilitaEdit(DBEdit5, !unica);
    B_TabelaPreco->setEnabled(!unica);
    // DBEdit5Exit does not run for a proposed table, so its flag and the quantity terms are set
    // here.
    TabelaPreco_OK = true;
    aplicaQuantidadeNegociada(tipo, variacao);
    mostraCampos();
}

// Proposes the price table: first from the customer's own, then from the agent's. Cancelled tables
// are left out, and those of other companies too when tables belong to a company.
void TF_DigitacaoPedidoDetalhe::tabelaPadrao()
{
    Query &c = Cabecalho();
    const bool descentralizada = tabelaDescentralizada();
    const QString colunas = QStringLiteral(
        "SELECT T.NUMERO_TABELA, T.DESCRICAO, T.TIPO_PRECO, T.TIPO_QTDE_NEGOCIADA, "
        "COALESCE(T.VARIACAO_UNIDADE_VENDIDA, 0) AS VARIACAO_UNIDADE_VENDIDA");
    const QString daEmpresa = descentralizada
                                  ? QStringLiteral(" AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA")
                                  : QString();
    const Parametros parametros{{QStringLiteral("CODIGO_CLIENTE"),
                                 c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()},
                                {QStringLiteral("CODIGO_REPRESENTANTE"),
                                 c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()},
                                {QStringLiteral("CODIGO_EMPRESA"),
                                 c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value()}};
    auto doCliente
        = consulta({colunas,
                    QStringLiteral(
                        "  FROM NUVRA_FIN.CLIENTE_TABELA_PRECO CT JOIN NUVRA_VEN.TABELA_PRECO T "
                        "ON T.SEQUENCIAL_TABELA_PRECO = CT.SEQUENCIAL_TABELA_PRECO"),
                    QStringLiteral(" WHERE CT.CODIGO_CLIENTE = :CODIGO_CLIENTE AND "
                                   "COALESCE(T.CANCELADO, 0) <> 1")
                        + daEmpresa,
                    QStringLiteral(" ORDER BY COALESCE(CT.PADRAO, 0) DESC, T.NUMERO_TABELA")},
                   parametros);
    // The first row is the customer's default, or his lowest number when none is marked. With
    // tables 10 and 20 and 20 as default, 20 is proposed and stays open to change; with 10 alone,
    // 10 is proposed and locked.
    if (!doCliente->isEmpty()) {
        tomaTabela(*doCliente, doCliente->recordCount() == 1);
    } else {
        habilitaEdit(DBEdit5, true);
        B_TabelaPreco->setEnabled(true);
    }
    // A table just taken from the customer, or one already in the header, ends the search here;
    // the agent's tables are for an order that still has none.
    if (!c.fieldByName(QStringLiteral("NUMERO_TABELA")).isNull())
        return;
    auto doAgente
        = consulta({colunas,
                    QStringLiteral("  FROM NUVRA_VEN.TABELA_PRECO_REPRESENTANTE TR JOIN "
                                   "NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = "
                                   "TR.SEQUENCIAL_TABELA_PRECO"),
                    QStringLiteral(" WHERE TR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE AND "
                                   "COALESCE(T.CANCELADO, 0) <> 1")
                        + daEmpresa},
                   parametros);
    // The agent's table is taken only when it is the single one. With several, none is proposed
    // and the user has to choose.
    if (doAgente->recordCount() == 1) {
        tomaTabela(*doAgente, true);
    } else if (doAgente->isEmpty()) {
        habilitaEdit(DBEdit5, true);
        B_TabelaPreco->setEnabled(true);
    }
}

// Proposes the payment condition that fits both the customer's credit situation and the price
// table in the header, which therefore has to be settled before this runs.
void TF_DigitacaoPedidoDetalhe::condicaoPadrao()
{
    const QString sql = QStringLiteral(
                            "SELECT DISTINCT CP.CODIGO_CONDICAO_PAGAMENTO, CP.DESCRICAO, "
                            "CP.SEQUENCIAL_CONDICAO_PAGAMENTO FROM NUVRA_VEN.CONDICAO_PAGAMENTO CP "
                            "WHERE ")
                        + CondicaoDoCliente + QStringLiteral(" AND ") + CondicaoDaTabela;
    // Reads by position: code, description, sequence, as the statement above lists them.
    auto toma = [this](Query &q) {
        gravaCabecalho(QStringLiteral("CODIGO_CONDICAO_PAGAMENTO"), q.field(0).value());
        gravaCabecalho(QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO"), q.field(1).value());
        gravaCabecalho(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), q.field(2).value());
        mostraCampos();
    };
    auto condicoes = consulta({sql}, parametrosCondicao());
    // A single condition is final: it is taken, the field is locked and the flag is set without
    // running DBEdit6Exit.
    if (condicoes->recordCount() == 1) {
        toma(*condicoes);
        habilitaEdit(DBEdit6, false);
        B_CondicaoPagamento->setEnabled(false);
        CondicaoPagamento_OK = true;
        return;
    }
    // With several conditions, the one marked as principal for the customer's situation is
    // proposed, and the field stays open so that the user can pick another.
    auto principal
        = consulta({sql
                    + QStringLiteral(
                        " AND EXISTS (SELECT 1 FROM NUVRA_FIN.CONDICAO_SITUACAO CS2 JOIN "
                        "NUVRA_FIN.CLIENTE CL2 ON CL2.SEQUENCIAL_SITUACAO_CLIENTE = "
                        "CS2.SEQUENCIAL_SITUACAO_CLIENTE WHERE CL2.CODIGO_CLIENTE = "
                        ":CODIGO_CLIENTE AND CS2.SEQUENCIAL_CONDICAO_PAGAMENTO = "
                        "CP.SEQUENCIAL_CONDICAO_PAGAMENTO AND CS2.PRINCIPAL = 1)")},
                   parametrosCondicao());
    if (!principal->isEmpty())
        toma(*principal);
    // Opened again in case the customer before had a single condition and left the field locked.
    habilitaEdit(DBEdit6, true);
    B_CondicaoPagamento->setEnabled(true);
}

// Decides the species where there is just one answer: the customer's single species, or, if he has
// none, the searched one (busca) or the agent's single one. A customer with several species is
// left to especiePadrao, which runs next.
void TF_DigitacaoPedidoDetalhe::especieDoClienteOuAgente(bool busca)
{
    Query &c = Cabecalho();
    // The edit is made read-only and not disabled, so its text can still be selected and copied.
    // The disabled button closes the lookup and F3.
    auto travaEspecie = [this] {
        DBEdit11->setReadOnly(true);
        B_EspeciePagamento->setEnabled(false);
    };
    // The customer's and the agent's codes of the header (the edits hold entity codes).
    auto doCliente
        = consulta({QStringLiteral(
                       "SELECT ID_ESPECIE_COBRANCA FROM NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE "
                       "WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE")},
                   {{QStringLiteral("CODIGO_CLIENTE"),
                     c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()}});
    if (doCliente->recordCount() == 1) {
        // The species is the customer's: his exit checks it against his own species, not against
        // a count left by the customer before.
        especie_pagamento_cliente = 1;
        // The exit is run on the written species, so it is checked against the payment condition
        // like a typed one. The lock comes last and is not reached if the exit aborts.
        gravaCabecalho(QStringLiteral("ID_ESPECIE_COBRANCA"), doCliente->field(0).value());
        mostraCampos();
        DBEdit11Exit();
        travaEspecie();
    } else if (doCliente->isEmpty()) {
        // The search may return 0 when it finds nothing; tomaEspecie then writes 0 and blanks the
        // description unless a species with that number exists.
        if (busca) {
            tomaEspecie(Value(buscaEspecieCobrancaPadrao(
                c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
                c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asFloat(),
                double(inteiro(Value(DBEdit3->text()))),
                c.fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).asFloat())));
            travaEspecie();
        } else {
            auto doAgente
                = consulta({QStringLiteral(
                               "SELECT ID_ESPECIE_COBRANCA FROM NUVRA_FIN.ESPECIE_COBRANCA_REPRES "
                               "WHERE CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE")},
                           {{QStringLiteral("CODIGO_REPRESENTANTE"),
                             c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()}});
            // The agent's species is taken just when he has a single one, and it goes through the
            // same exit check before the field is locked.
            if (doAgente->recordCount() == 1) {
                gravaCabecalho(QStringLiteral("ID_ESPECIE_COBRANCA"), doAgente->field(0).value());
                mostraCampos();
                DBEdit11Exit();
                travaEspecie();
            }
        }
    }
}

// Counts the customer's species that the payment condition allows and proposes one. The count is
// kept in especie_pagamento_cliente, where the lookup and the exit of the species read it to
// decide between the customer's list and the agent's.
void TF_DigitacaoPedidoDetalhe::especiePadrao(bool busca)
{
    Query &c = Cabecalho();
    especie_pagamento_cliente_padrao = 0;
    // Each row carries the number of distinct species and the sum of the default marks, so one
    // read of the first row gives the proposal and both figures. Sorting by the mark puts a
    // default species in that first row.
    auto especies = consulta(
        {QStringLiteral(
             "WITH E AS (SELECT EC.ID_ESPECIE_COBRANCA, COALESCE(EC.PADRAO, 0) AS PADRAO"),
         QStringLiteral("  FROM NUVRA_FIN.ESPECIE_COBRANCA_CLIENTE EC"),
         QStringLiteral(" WHERE EC.CODIGO_CLIENTE = :CODIGO_CLIENTE"),
         QStringLiteral(
             "   AND "
             "NUVRA_FIN.PKG_ESPECIE_COBRANCA__ESPECIE_COBRANCA_PERMITIDA(EC.ID_ESPECIE_COBRANCA, "
             ":CONDICAO) = 1)"),
         QStringLiteral("SELECT ID_ESPECIE_COBRANCA, (SELECT COUNT(DISTINCT ID_ESPECIE_COBRANCA) "
                        "FROM E) AS QUANTIDADE,"),
         QStringLiteral("       (SELECT SUM(PADRAO) FROM E) AS PADROES"),
         QStringLiteral("  FROM E ORDER BY PADRAO DESC, ID_ESPECIE_COBRANCA")},
        {{QStringLiteral("CODIGO_CLIENTE"), c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()},
         {QStringLiteral("CONDICAO"),
          c.fieldByName(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO")).value()}});
    // No row leaves both figures at 0, and then none of the branches below changes the header.
    const int quantidade = especies->isEmpty() ? 0 : int(especies->field(1).asInteger());
    const int padroes = especies->isEmpty() ? 0 : int(especies->field(2).asInteger());
    especie_pagamento_cliente = quantidade;
    especie_pagamento_cliente_padrao = padroes;
    // One allowed species is taken and locked. With species 3 unmarked and 7 marked the figures
    // are 2 and 1: row 7 comes first and is proposed, and the user may change it unless the system
    // does the searching (busca).
    if (quantidade == 1) {
        tomaEspecie(especies->field(0).value());
        habilitaEdit(DBEdit11, false);
        B_EspeciePagamento->setEnabled(false);
        EspeciePagamento_OK = true;
    } else if (padroes == 1) {
        tomaEspecie(especies->field(0).value());
        habilitaEdit(DBEdit11, !busca);
        B_EspeciePagamento->setEnabled(!busca);
    }
    // Several species and no default among the customer's: the agent's single species serves as
    // the proposal. The field is left as it was, so the choice is not forced.
    if (quantidade > 1 && padroes == 0) {
        auto doAgente
            = consulta({QStringLiteral(
                           "SELECT ID_ESPECIE_COBRANCA FROM NUVRA_FIN.ESPECIE_COBRANCA_REPRES "
                           "WHERE CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE")},
                       {{QStringLiteral("CODIGO_REPRESENTANTE"),
                         c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()}});
        if (doAgente->recordCount() == 1)
            tomaEspecie(doAgente->field(0).value());
    }
}

// Refuses an order whose customer has an incomplete address record. The customer's entity and the
// customer's own record are checked in turn, each for a postal code, then its city, then the
// city's IBGE code, and the first gap found ends the check with a message.
void VerificaEnderecosCliente(const Value &cliente)
{
    // The checks below are written without an else because avisa ends in an abort: each one may
    // count on the ones before it having passed.
    auto avisa = [](const QString &texto) {
        erp::ui::messageDlg(texto, Icon::Warning, {Result::Ok});
        erp::abort();
    };
    auto cidade = [](Query &q) {
        return QStringLiteral("Verifique o cadastro de cidade!\rCódigo do município no IBGE não "
                              "informado!\rCidade: ")
               + q.fieldByName(QStringLiteral("ID_CIDADE")).asString() + QStringLiteral(" - ")
               + q.fieldByName(QStringLiteral("CIDADE")).asString();
    };
    // Both statements share these columns, so each must call its source of the postal code X and
    // use the joins below for CE and CI.
    const QString colunas = QStringLiteral(
        "SELECT X.CEP, CI.ID_CIDADE, CI.DESCRICAO AS CIDADE, CI.CODIGO_MUNICIPIO_IBGE");
    // LEFT JOIN keeps the row when the postal code or the city is unknown; the missing columns are
    // null, and the checks tell from them which record has to be completed. "12345-678" and
    // "12345678" compare as equal.
    const QString junta = QStringLiteral(
        // Postal codes are kept with or without their hyphen: compared by their digits.
        "  LEFT JOIN NUVRA_FIN.CEP CE ON regexp_replace(CE.CEP, '[^0-9]', '', 'g') = "
        "regexp_replace(X.CEP, '[^0-9]', '', 'g')\n"
        "  LEFT JOIN NUVRA_FIN.CIDADE CI ON CI.ID_CIDADE = CE.CODIGO_CIDADE");
    const Parametros parametros{{QStringLiteral("CODIGO_CLIENTE"), cliente}};
    // The entity of the order's customer (not an entity whose code happens to be the customer's).
    auto entidade = consulta({colunas,
                              QStringLiteral(
                                  "  FROM NUVRA_FIN.CLIENTE C JOIN NUVRA_VEN.ENTIDADE X ON "
                                  "X.ID_ENTIDADE = C.ID_ENTIDADE"),
                              junta,
                              QStringLiteral(" WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE")},
                             parametros);
    if (!entidade->isEmpty()) {
        // The blank postal code is tested first, because without it the city is null as well and
        // the message about the city would point to the wrong record.
        if (entidade->fieldByName(QStringLiteral("CEP")).asString().trimmed().isEmpty())
            avisa(QStringLiteral(
                "Verifique o cadastro de entidade!\rCEP da entidade do cliente não informado!"));
        if (entidade->fieldByName(QStringLiteral("ID_CIDADE")).isNull())
            avisa(
                QStringLiteral(
                    "Verifique o cadastro de CEP!\rCidade não informada para o CEP da entidade do "
                    "cliente!\rCEP: ")
                + entidade->fieldByName(QStringLiteral("CEP")).asString());
        if (entidade->fieldByName(QStringLiteral("CODIGO_MUNICIPIO_IBGE")).isNull())
            avisa(cidade(*entidade));
    }
    // The customer's record has a postal code of its own, apart from that of his entity, so it
    // goes through the same three checks with its own messages.
    auto proprio = consulta({colunas,
                             QStringLiteral("  FROM NUVRA_FIN.CLIENTE X"),
                             junta,
                             QStringLiteral(" WHERE X.CODIGO_CLIENTE = :CODIGO_CLIENTE")},
                            parametros);
    if (proprio->isEmpty())
        return;
    if (proprio->fieldByName(QStringLiteral("CEP")).asString().trimmed().isEmpty())
        avisa(QStringLiteral("Verifique o detalhe do cliente no cadastro de entidade!\rCEP do "
                             "cliente não informado!"));
    if (proprio->fieldByName(QStringLiteral("ID_CIDADE")).isNull())
        avisa(
            QStringLiteral(
                "Verifique o cadastro de CEP!\rCidade não informada para o CEP do cliente!\rCEP: ")
            + proprio->fieldByName(QStringLiteral("CEP")).asString());
    if (proprio->fieldByName(QStringLiteral("CODIGO_MUNICIPIO_IBGE")).isNull())
        avisa(cidade(*proprio));
}

// Walks through the flags in a fixed order and moves the focus for the first one still open; later
// ones are not looked at. With category and price table both missing, the category's entry
// decides. When no flag is open the first item is started.
void TF_DigitacaoPedidoDetalhe::focoOuPrimeiroItem()
{
    const std::pair<bool, QWidget *> ordem[] = {{Cliente_OK, DBEdit1},
                                                {Secao_OK, DBEdit4},
                                                {Categoria_OK, DBEdit9},
                                                {TabelaPreco_OK, DBEdit3},
                                                {CondicaoPagamento_OK, DBEdit5},
                                                {EspeciePagamento_OK, DBEdit6},
                                                {NotaDevolucao_Ok, DBEdit11},
                                                {DataEntrega_OK, DBNotaDevolucao},
                                                {QuantidadePrevista_OK, edtQuantidadePrevista}};
    for (const auto &[ok, foco] : ordem) {
        if (!ok) {
            focaSePuder(foco);
            return;
        }
    }
    // iniciaPrimeiroItem tests the header again, including the agent, who is not in the list
    // above.
    iniciaPrimeiroItem();
}

// --- delivery date ------------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::AdrockDBDateTimeEdit1Enter()
{
    // The date can be entered just while CheckBox1 is marked. Otherwise the field is disabled and
    // a date left in the header is removed.
    if (CheckBox1->isChecked())
        return;
    AdrockDBDateTimeEdit1->setEnabled(false);
    gravaCabecalho(QStringLiteral("DATA_ENTREGA"), Value());
    mostraCampos();
}

void TF_DigitacaoPedidoDetalhe::AdrockDBDateTimeEdit1Exit()
{
    AtualizaCreditoCliente();
    // The flag is taken from the header and not from the text, so a text that did not become a
    // date counts as missing. It may also go back to false when the date is removed.
    DataEntrega_OK = !Cabecalho().fieldByName(QStringLiteral("DATA_ENTREGA")).isNull();
    iniciaPrimeiroItem();
}

// --- delivery address ---------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::mostraLocalEntrega()
{
    // Pairs each label with its column of Q_LocalEntrega, so that filling and clearing them go
    // through the same loop.
    const std::pair<QLabel *, const char *> locais[] = {{lblBairroLocal, "BAIRRO_LOCAL_ENTREGA"},
                                                        {lblCidadeLocal, "CIDADE_LOCAL_ENTREGA"},
                                                        {lblCepLocal, "CEP_LOCAL_ENTREGA"},
                                                        {lblUfLocal, "UF_LOCAL_ENTREGA"}};
    // An address is shown when one is selected in the list and the query has rows. Otherwise the
    // labels are emptied, so they do not keep the address of an earlier choice.
    const bool mostra = DBLookupComboBox2->currentIndex() >= 0 && Q_LocalEntrega->isActive()
                        && !Q_LocalEntrega->isEmpty();
    // The query is moved to the record selected in the list; if it is not among the rows the first
    // one is shown.
    if (mostra
        && !Q_LocalEntrega->locate(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"),
                                   {Value::fromVariant(DBLookupComboBox2->currentData())}))
        Q_LocalEntrega->first();
    for (const auto &[rotulo, campo] : locais)
        rotulo->setText(mostra ? Q_LocalEntrega->fieldByName(QString::fromUtf8(campo)).asString()
                               : QString());
}

// Reloads the addresses for the current customer. outro is passed on as 1 for another delivery
// address and 0 for the main one. The query is closed before its parameters change and opened
// afterwards.
void TF_DigitacaoPedidoDetalhe::reabreLocalEntrega(bool outro)
{
    Q_LocalEntrega->close();
    Q_LocalEntrega->setParam(QStringLiteral("CODIGO_CLIENTE"),
                             Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
    Q_LocalEntrega->setParam(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), Value(0));
    Q_LocalEntrega->setParam(QStringLiteral("LOCAL_ENTREGA"), Value(outro ? 1 : 0));
    // For the main address the selection is removed, and mostraLocalEntrega, which looks at the
    // selected index, then empties the labels.
    if (!outro)
        DBLookupComboBox2->setCurrentIndex(-1);
    Q_LocalEntrega->open();
    mostraLocalEntrega();
}

// The two boxes exclude each other: marking this one clears and disables the other, and unmarking
// it marks the other. The lookup button is of use just for another address, so it follows the
// opposite of this box.
void TF_DigitacaoPedidoDetalhe::check_enderecoprincipalClick()
{
    const bool principal = check_enderecoprincipal->isChecked();
    check_outro->setEnabled(!principal);
    check_outro->setChecked(!principal);
    B_Local_Entrega->setEnabled(!principal);
    reabreLocalEntrega(!principal);
}

// The counterpart of the method above, seen from the other box; the address list is enabled with
// it.
void TF_DigitacaoPedidoDetalhe::check_outroClick()
{
    const bool outro = check_outro->isChecked();
    DBLookupComboBox2->setEnabled(outro);
    check_enderecoprincipal->setEnabled(!outro);
    check_enderecoprincipal->setChecked(!outro);
    reabreLocalEntrega(outro);
}

void TF_DigitacaoPedidoDetalhe::DBLookupComboBox2CloseUp()
{
    mostraLocalEntrega();
}

void TF_DigitacaoPedidoDetalhe::DBLookupComboBox2Exit()
{
    mostraLocalEntrega();
}

void TF_DigitacaoPedidoDetalhe::B_Local_EntregaClick()
{
    Query &c = Cabecalho();
    // The lookup lists the addresses of one customer, so the customer has to be known first. The
    // focus goes to his field, or to the panel if the field cannot take it.
    if (c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).isNull()) {
        erp::ui::messageDlg(QStringLiteral("É necessário informar o Cliente!"),
                            Icon::Warning,
                            {Result::Ok});
        if (!focaSePuder(DBEdit4))
            focaSePuder(Panel_AgenteCliente);
        erp::abort();
    }
    focaSePuder(DBLookupComboBox2);
    const Value escolhido = F_PesquisaGlobal5->Open(
        QStringLiteral(
            "SELECT L.SEQUENCIAL_LOCAL_ENTREGA \"Local\", L.ENDERECO \"Endereço\", L.NUMERO "
            "\"Número\", L.BAIRRO \"Bairro\", L.CIDADE \"Cidade\" FROM NUVRA_FIN.CLIENTE C JOIN "
            "NUVRA_FIN.LOCAL_ENTREGA L ON L.CODIGO_CLIENTE = C.CODIGO_CLIENTE WHERE "
            "C.CODIGO_CLIENTE = %1")
            .arg(inteiro(c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value())),
        1,
        1,
        3,
        pgWordSearch);
    if (escolhido.isNull())
        return;
    // The address is written before the list is opened again, so the reload can work with the new
    // choice; the labels are filled last.
    gravaCabecalho(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"), escolhido);
    abreLocalEntrega();
    DBLookupComboBox2Exit();
}

// --- commercial section ---------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::b_secaoClick()
{
    setActiveControl(DBEdit9);
    // Offers the sections linked to the order's customer. The description is listed first, so the
    // code is at position 2.
    if (!escolhe(QStringLiteral("ID_SECAO_COMERCIAL"),
                 F_PesquisaGlobal5->Open(
                     QStringLiteral(
                         "SELECT S.DESCRICAO \"Descrição\", S.ID_SECAO_COMERCIAL \"Código\" FROM "
                         "NUVRA_VEN.SECAO_COMERCIAL S WHERE EXISTS (SELECT 1 FROM "
                         "NUVRA_VEN.SECAO_COMERCIAL_CLIENTE SCC WHERE SCC.ID_SECAO_COMERCIAL = "
                         "S.ID_SECAO_COMERCIAL AND SCC.CODIGO_CLIENTE = %1)")
                         .arg(inteiro(
                             Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).value())),
                     2,
                     1,
                     3,
                     pgWordSearch)))
        return;
    DBEdit9Exit();
}

// A section brings its own price table for this customer, so leaving the field settles both:
// number and description of the table are written and both flags are set.
void TF_DigitacaoPedidoDetalhe::DBEdit9Exit()
{
    Query &c = Cabecalho();
    const Value secao = c.fieldByName(QStringLiteral("ID_SECAO_COMERCIAL")).value();
    if (secao.isNull() || !RegistroAlterado(&c))
        return;
    // The join to the price table is an inner one. A section not linked to the customer, or linked
    // without a table, gives no row, and the header and the flags then stay as they were.
    auto s = consulta(
        {QStringLiteral("SELECT SC.DESCRICAO, T.NUMERO_TABELA, T.DESCRICAO AS DESCRICAO_TABELA"),
         QStringLiteral("  FROM NUVRA_VEN.SECAO_COMERCIAL SC"),
         QStringLiteral("  JOIN NUVRA_VEN.SECAO_COMERCIAL_CLIENTE SCC ON SCC.ID_SECAO_COMERCIAL = "
                        "SC.ID_SECAO_COMERCIAL"),
         QStringLiteral("  JOIN NUVRA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = "
                        "SCC.SEQUENCIAL_TABELA_PRECO"),
         QStringLiteral(
             " WHERE SCC.CODIGO_CLIENTE = :CODIGO_CLIENTE AND SC.ID_SECAO_COMERCIAL = :SECAO")},
        {{QStringLiteral("CODIGO_CLIENTE"), c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()},
         {QStringLiteral("SECAO"), secao}});
    if (s->isEmpty())
        return;
    gravaCabecalho(QStringLiteral("DESCRICAO_SECAO_COMERCIAL"), s->field(0).value());
    gravaCabecalho(QStringLiteral("NUMERO_TABELA"), s->field(1).value());
    gravaCabecalho(QStringLiteral("DESCRICAO_TABELA_PRECO"), s->field(2).value());
    mostraCampos();
    Secao_OK = true;
    TabelaPreco_OK = true;
}

void TF_DigitacaoPedidoDetalhe::DBEdit9KeyDown(int &Key)
{
    f3(Key, b_secao, [this] { b_secaoClick(); });
}

// --- sales team -------------------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::b_EquipeVendaClick()
{
    // Offers the teams to which the logged-in user belongs, the same limit that the agent's lookup
    // and check apply by team.
    setActiveControl(dbEquipeVenda);
    if (!escolhe(
            QStringLiteral("CODIGO_EQUIPE_VENDA"),
            F_PesquisaGlobal5->Open(
                QStringLiteral(
                    "SELECT DISTINCT E.CODIGO_EQUIPE_VENDA \"Código\", E.DESCRICAO \"Descrição\" "
                    "FROM "
                    "NUVRA_VEN.EQUIPE_VENDA E JOIN NUVRA_VEN.EQUIPE_VENDA_USUARIO U ON "
                    "U.ID_EQUIPE_VENDA = E.ID_EQUIPE_VENDA WHERE U.USERNAME = CAST(session_user AS "
                    "varchar) ORDER BY 2"),
                1,
                2,
                1,
                pgWordSearch)))
        return;
    dbEquipeVendaExit();
}

void TF_DigitacaoPedidoDetalhe::dbEquipeVendaKeyDown(int &Key)
{
    f3(Key, b_EquipeVenda, [this] { b_EquipeVendaClick(); });
}

// --- export port ------------------------------------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::b_portoClick()
{
    setActiveControl(DBEdit14);
    // The last argument asks escolhe to store the port as a number.
    if (!escolhe(QStringLiteral("SEQUENCIAL_PORTO"),
                 F_PesquisaGlobal5->Open(QStringLiteral("SELECT SEQUENCIAL_PORTO \"Código\", "
                                                        "DESCRICAO \"Descrição\", UF \"UF\" FROM "
                                                        "NUVRA_VEN.PORTO ORDER BY DESCRICAO"),
                                         1,
                                         2,
                                         1,
                                         pgWordSearch),
                 true))
        return;
    DBEdit14Exit();
}

void TF_DigitacaoPedidoDetalhe::DBEdit14Exit()
{
    // The port is not checked, as the other header codes are: its description is looked up and
    // written on each exit with a port in the field.
    if (DBEdit14->text().trimmed().isEmpty())
        return;
    gravaCabecalho(
        QStringLiteral("DESCRICAO_PORTO"),
        Value(BuscaValorChave(QStringLiteral("NUVRA_VEN.PORTO"),
                              QStringLiteral("DESCRICAO"),
                              QStringLiteral("SEQUENCIAL_PORTO"),
                              QString(),
                              Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_PORTO")).value())
                  .toString()));
    mostraCampos();
}

void TF_DigitacaoPedidoDetalhe::DBEdit14KeyDown(int &Key)
{
    f3(Key, b_porto, [this] { b_portoClick(); });
}

// --- the customer of an on-behalf shipment ----------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::SpeedButton4Click()
{
    setActiveControl(DBEdit15);
    Query &c = Cabecalho();
    // A customer has a row for each agent linked to him, which DISTINCT reduces to one. The
    // condition on the link is added when the order has an agent; without one, customers with a
    // link to whichever agent are listed.
    QString sql = QStringLiteral(
        "SELECT DISTINCT E.CODIGO_ENTIDADE \"Código\", E.FANTASIA \"Fantasia\", E.NOME \"Razão "
        "Social\", "
        "E.CPF_CNPJ \"CNPJ\" FROM NUVRA_FIN.CLIENTE C JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON "
        "CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = "
        "C.ID_ENTIDADE");
    if (!c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).isNull())
        sql += QStringLiteral(" WHERE CR.DATA_EXCLUSAO IS NULL AND CR.USUARIO_EXCLUSAO IS NULL AND "
                              "CR.CODIGO_REPRESENTANTE = %1")
                   .arg(inteiro(c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()));
    sql += QStringLiteral(" ORDER BY 2");
    if (!escolhe(QStringLiteral("CODIGO_CLIENTE_REMESSA"),
                 F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch)))
        return;
    DBEdit15Exit();
}

// Accepts the customer of the shipment when he has a live link to the order's agent; his name is
// then filled in and his situation at the tax authority is asked for.
void TF_DigitacaoPedidoDetalhe::DBEdit15Exit()
{
    Query &c = Cabecalho();
    const Value remessa = c.fieldByName(QStringLiteral("CODIGO_CLIENTE_REMESSA")).value();
    // Without such a customer there is no situation to show, so its panel is hidden.
    if (remessa.isNull()) {
        tabRemessaContaOrdemPanelSituacaoSEFAZ->hide();
        return;
    }
    auto nome = consulta(
        {QStringLiteral("SELECT E.NOME FROM NUVRA_FIN.CLIENTE C"),
         QStringLiteral(
             "  JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE"),
         QStringLiteral("  JOIN NUVRA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE"),
         QStringLiteral(
             " WHERE C.CODIGO_CLIENTE = :CLIENTE AND CR.CODIGO_REPRESENTANTE = :REPRESENTANTE"),
         QStringLiteral("   AND CR.DATA_EXCLUSAO IS NULL AND CR.USUARIO_EXCLUSAO IS NULL")},
        {{QStringLiteral("CLIENTE"), remessa},
         {QStringLiteral("REPRESENTANTE"),
          Value(inteiro(c.fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).value()))}});
    if (!nome->isEmpty()) {
        gravaCabecalho(QStringLiteral("RAZAO_CLIENTE_REMESSA"), nome->field(0).value());
        mostraCampos();
        if (F_DigitacaoPedido != nullptr)
            F_DigitacaoPedido->ConsultaClienteNotaRemessaSituacaoSEFAZ();
        return;
    }
    erp::ui::messageDlg(QStringLiteral("Cliente não Encontrado"), Icon::Error, {Result::Ok});
    // An unknown customer is removed from the header after the message, and there is no abort: the
    // user can leave the field, which is now simply empty.
    gravaCabecalho(QStringLiteral("RAZAO_CLIENTE_REMESSA"), Value());
    gravaCabecalho(QStringLiteral("CODIGO_CLIENTE_REMESSA"), Value());
    mostraCampos();
    tabRemessaContaOrdemPanelSituacaoSEFAZ->hide();
}

void TF_DigitacaoPedidoDetalhe::DBEdit15KeyDown(int &Key)
{
    // Unlike the other header fields, F3 here opens the lookup even while its button is disabled.
    if (Key == 114) {
        Key = 0;
        SpeedButton4Click();
    }
}

// --- return invoice and negotiated quantity ---------------------------------------------------------

void TF_DigitacaoPedidoDetalhe::DBNotaDevolucaoKeyDown(int &Key)
{
    f3(Key, b_nota_dev, [this] { b_nota_devClick(); });
}

void TF_DigitacaoPedidoDetalhe::b_nota_devClick()
{
    setActiveControl(DBNotaDevolucao);
    // Lists the company's entry invoices that are not in situation F or C and whose category asks
    // for an occurrence report, newest first. The key is column 1, though users know an invoice by
    // its document number in column 4.
    if (!escolhe(QStringLiteral("NOTA_DEVOLUCAO"),
                 F_PesquisaGlobal5
                     ->Open(QStringLiteral(
                                "SELECT N.SEQUENCIAL_NOTA_ENTRADA \"Chave\", N.ESPECIE "
                                "\"Espécie\", N.SERIE \"Série\", "
                                "N.NOTA_ENTRADA \"Documento\", N.DATA_EMISSAO \"Data Emissão\", "
                                "N.DATA_ENTRADA \"Data "
                                "Entrada\", C.CODIGO_CLIENTE \"Código Cliente\", C.RAZAO_SOCIAL "
                                "\"Razão Social\", "
                                "C.CGC \"CNPJ\"\n  FROM NUVRA_MAT.NOTA_ENTRADA N\n  JOIN "
                                "NUVRA_MAT.CATEGORIA_NOTA_ENTRADA "
                                "CN ON CN.SEQUENCIAL_CATEGORIA_NOTA_ENTRADA = "
                                "N.SEQUENCIAL_CATEGORIA_NOTA_ENTRADA\n  "
                                "JOIN "
                                "NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE\n "
                                "WHERE N.CODIGO_EMPRESA = "
                                ":CODIGO_EMPRESA AND N.SITUACAO NOT IN ('F', 'C') AND "
                                "CN.SOLICITAR_BOLETIM_OCORRENCIA "
                                "= 1\n"
                                " ORDER BY N.DATA_ENTRADA DESC"),
                            {{QStringLiteral("CODIGO_EMPRESA"),
                              Cabecalho().fieldByName(QStringLiteral("codigo_empresa")).value()}},
                            1,
                            4,
                            2,
                            pgWordSearch)))
        return;
    DBNotaDevolucaoExit();
}

// Accepts a return invoice on the same terms as the lookup and, beyond them, demands that it
// belong to the order's customer. Nothing is checked without an invoice or outside editing.
void TF_DigitacaoPedidoDetalhe::DBNotaDevolucaoExit()
{
    Query &c = Cabecalho();
    const Value nota = c.fieldByName(QStringLiteral("NOTA_DEVOLUCAO")).value();
    if (nota.toDouble() == 0 || !editando(c))
        return;
    auto n = consulta(
        {QStringLiteral("SELECT N.NOTA_ENTRADA, N.SERIE FROM NUVRA_MAT.NOTA_ENTRADA N"),
         QStringLiteral(
             "  JOIN NUVRA_MAT.CATEGORIA_NOTA_ENTRADA CN ON "
             "CN.SEQUENCIAL_CATEGORIA_NOTA_ENTRADA = N.SEQUENCIAL_CATEGORIA_NOTA_ENTRADA"),
         QStringLiteral(
             " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND N.SITUACAO NOT IN ('F', 'C')"),
         QStringLiteral(
             "   AND CN.SOLICITAR_BOLETIM_OCORRENCIA = 1 AND N.CODIGO_CLIENTE = :CODIGO_CLIENTE")},
        {{QStringLiteral("NOTA"), nota},
         {QStringLiteral("CODIGO_CLIENTE"),
          c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()}});
    if (n->isEmpty()) {
        // The flag is lowered before the message, so an invoice accepted earlier does not keep the
        // header complete after a refusal.
        NotaDevolucao_Ok = false;
        erp::ui::messageDlg(QStringLiteral(
                                "Atenção! Nota de Devolução não está aberta ou não pertence ao "
                                "cliente informado neste pedido! Por favor Verifique!"),
                            Icon::Error,
                            {Result::Ok});
        erp::abort();
    }
    // Invoice 123 of series 1 shows as "Nota: 123 Série: 1". The header itself keeps the internal
    // key in NOTA_DEVOLUCAO, and the document number goes to NRO_NOTA_DEV.
    gravaCabecalho(QStringLiteral("DESC_ENTRADA_DEV"),
                   Value(QStringLiteral("Nota: ") + n->field(0).asString()
                         + QStringLiteral(" Série: ") + n->field(1).asString()));
    gravaCabecalho(QStringLiteral("NRO_NOTA_DEV"), Value(n->field(0).asString()));
    mostraCampos();
    NotaDevolucao_Ok = true;
    iniciaPrimeiroItem();
}

// Works out how much of the agreed quantity is still open. It applies to tables with a quantity
// for the whole order, that is type "P" with variation 1, as set by aplicaQuantidadeNegociada.
void TF_DigitacaoPedidoDetalhe::edtQuantidadePrevistaExit()
{
    if (F_DigitacaoPedido == nullptr || !F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto)
        return;
    Query &c = Cabecalho();
    // The remaining quantity is written to the header below, so the record is put into editing if
    // it is not yet.
    if (!editando(c))
        c.edit();
    const double prevista = c.fieldByName(QStringLiteral("QUANTIDADE_PREVISTA")).asFloat();
    // Rounded half to even, never below zero.
    // the items' sum is the item list's (the weight totals have no such column)
    const double itens = Q_Item_Pedido->isActive() && !Q_Item_Pedido->isEmpty()
                             ? Q_Item_Pedido->fieldByName(QStringLiteral("TOTAL_QUANTIDADE_ITEM"))
                                   .asFloat()
                             : 0;
    // Planned 100 with 97.5 in the items leaves 2.5, which becomes 2; with 96.5 it leaves 3.5,
    // which becomes 4. Planned 80 with 100 in the items gives -20 and is written as 0. This is
    // nearbyint under the default rounding mode.
    const double restante = std::nearbyint(prevista - itens);
    gravaCabecalho(QStringLiteral("RESTANTE_MIX_PRODUTO"), Value(restante < 0 ? 0.0 : restante));
    mostraCampos();
    // The flag looks at the planned quantity and not at the rest: an order whose items already use
    // up the quantity still counts as filled in.
    QuantidadePrevista_OK = prevista > 0;
    iniciaPrimeiroItem();
}
