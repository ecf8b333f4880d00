/*
 * Checks the customers of a load against SEFAZ before dispatch and shows the result of each order
 * line in a coloured table. `gerenciaConsultaClienteSefaz` stores the load number and opens the
 * window only if an order asks for the check; the show event then queues the run, which ends in
 * `ConsultaRomaneio`. That method leaves its verdict in `bloqueado`, `qtdeNaoConsultado` and
 * `sMsg`, and records occurrences, blocks and order letters in the database. While it runs,
 * `m_executando` keeps the window from closing. `validarPedidosSemConsulta` is the separate step
 * that lets an authorised user confirm a release by login.
 */
#include "U_ExpedicaoNovoConsultaClienteSefaz.h"

#include "U_ExpedicaoLogin.h"
#include "U_SEFAZ.h"

#include "Rotinas.h"
#include "U_Datamodule_Library.h"

#include "core/Error.h"
#include "db/Query.h"
#include "ui/Handlers.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

using erp::Value;
using erp::db::Query;

TF_ExpedicaoNovoConsultaClienteSefaz *F_ExpedicaoNovoConsultaClienteSefaz = nullptr;

namespace {

// The cells are 8, 31, 17 and 12 characters wide. The customer cell is 8 for the code, 1 for the
// hyphen and 22 for the name, so a change to the padding in the query has to be made here too.
const QString kSeparador = QStringLiteral(
    "+--------+-------------------------------+-----------------+------------+");
const QColor kVerde(0, 128, 0);
const QColor kVermelho(255, 0, 0);
const QColor kPreto(0, 0, 0);

const QString kConsultaAutomatica = QStringLiteral("Consulta Automática Sefaz");
const QString kSemConexao = QStringLiteral(
    "Não foi possível efetuar a consulta na Sefaz no momento da Expedição por problemas com "
    "conexão na Internet.");

/// What one lookup result means for the row.
struct Efeito
{
    // `historico` goes to the customer's occurrence and `letra` to the order, while `situacao`
    // holds the last two table cells, shown in `cor`. `bloqueia` and `naoConsultado` drive the
    // totals of the load.
    QString historico;
    QString letra;
    QString situacao;
    QColor cor;
    bool bloqueia = false;
    bool naoConsultado = false;
};

Efeito EfeitoResultado(int resultado)
{
    // Only 1 blocks the customer. 0, 2 and -1 all store "H" and let the order pass; they differ
    // only in the text shown.
    switch (resultado) {
    case 0:
        return {kConsultaAutomatica,
                QStringLiteral("H"),
                QStringLiteral(" HABILITADO      |     NÃO    |"),
                kVerde};
    case 1:
        return {kConsultaAutomatica,
                QStringLiteral("B"),
                QStringLiteral(" BLOQUEADO       |     SIM    |"),
                kVermelho,
                true};
    case 2:
        return {kConsultaAutomatica,
                QStringLiteral("H"),
                QStringLiteral("UF sem Webservice|     NÃO    |"),
                kVerde};
    case -1:
        return {kConsultaAutomatica,
                QStringLiteral("H"),
                QStringLiteral(" ISENTO          |     NÃO    |"),
                kVerde};
    // Takes in every other code, so an unexpected result counts as not consulted instead of
    // passing as enabled. It does not block the customer: the two last values are `bloqueia` and
    // `naoConsultado`.
    default:
        return {kSemConexao,
                QStringLiteral("N"),
                QStringLiteral(" NAO CONSULTADO  |     NÃO    |"),
                kPreto,
                false,
                true};
    }
}

QString Numero8(double valor)
{
    // Right-aligns in 8 places and drops any fraction: 1234 becomes four spaces and "1234". A
    // longer number is not cut but widens its row.
    return QStringLiteral("%1").arg(qint64(valor), 8);
}

/// Appends a code to a carriage-return separated list.
void AcrescentaCodigo(QString &lista, double codigo)
{
    // The separator goes only between codes: 15 and then 27 give "15\r27". Repeats are kept, so a
    // blocked customer with two orders is listed twice.
    if (!lista.isEmpty())
        lista += QLatin1Char('\r');
    lista += QString::number(qint64(codigo));
}

} // namespace

TF_ExpedicaoNovoConsultaClienteSefaz::TF_ExpedicaoNovoConsultaClienteSefaz(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_ExpedicaoNovoConsultaClienteSefaz"));
    setCaption(QStringLiteral("Consulta Cliente Sefaz"));
    setWindowFlags(Qt::Dialog);
    resize(640, 420);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *topo = new QVBoxLayout(pnlTop);
    lblConsultandoRomaneio = new QLabel(QStringLiteral("Consultando Romaneio..."), pnlTop);
    lblConsultandoRomaneio->setObjectName(QStringLiteral("lblConsultandoRomaneio"));
    topo->addWidget(lblConsultandoRomaneio);
    barraProgressoConsulta = new QProgressBar(pnlTop);
    barraProgressoConsulta->setObjectName(QStringLiteral("barraProgressoConsulta"));
    barraProgressoConsulta->setRange(0, 100);
    barraProgressoConsulta->setValue(0);
    topo->addWidget(barraProgressoConsulta);
    Cliente->addWidget(pnlTop);

    pnlCenter = new QWidget(this);
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    auto *centro = new QVBoxLayout(pnlCenter);
    redtResultado = new QTextEdit(pnlCenter);
    redtResultado->setObjectName(QStringLiteral("redtResultado"));
    redtResultado->setReadOnly(true);
    // Wrapping would break the table rows, and the cells line up only in a fixed-width font. The
    // style hint lets Qt choose another monospaced font where the named one is not installed.
    redtResultado->setLineWrapMode(QTextEdit::NoWrap);
    redtResultado->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fonte(QStringLiteral("Lucida Console"), 9);
    fonte.setFixedPitch(true);
    fonte.setStyleHint(QFont::Monospace);
    redtResultado->setFont(fonte);
    centro->addWidget(redtResultado);
    Cliente->addWidget(pnlCenter, 1);

    // Created without a parent, so the destructor has to delete it. One instance serves all rows
    // of a check.
    SEFAZ = erp::ui::create<TF_SEFAZ>(nullptr);

    onShow = [this] {
        // The base class's step is called explicitly and first, then this form's own, which clears
        // the display for the new run.
        TF_Single_Form5::FormShow();
        FormShow();
    };
    onCloseQuery = [this](bool &canClose) { FormCloseQuery(canClose); };
}

TF_ExpedicaoNovoConsultaClienteSefaz::~TF_ExpedicaoNovoConsultaClienteSefaz()
{
    delete SEFAZ;
}

void TF_ExpedicaoNovoConsultaClienteSefaz::FormShow()
{
    LimpaResultado();
    // Allows one new run for this showing. The totals of the previous load are not touched here;
    // `ConsultaRomaneio` resets them.
    m_ativado = false;
}

void TF_ExpedicaoNovoConsultaClienteSefaz::showEvent(QShowEvent *event)
{
    TF_Single_Form5::showEvent(event);
    // The check starts once the window is up, from the event loop of its modal run.
    QMetaObject::invokeMethod(
        this, [this] { erp::ui::guard([this] { FormActivate(); }); }, Qt::QueuedConnection);
}

void TF_ExpedicaoNovoConsultaClienteSefaz::FormActivate()
{
    // The queued call may arrive after the window was closed again, or a second time. The flag is
    // set before the run, not after it, because `processEvents` inside the check can deliver
    // another queued call while the first is still working.
    if (m_ativado || !isVisible())
        return;
    m_ativado = true;
    executaConsultaSefaz();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::FormCloseQuery(bool &CanClose)
{
    // Closing mid-check would let the load go with customers never looked at.
    if (m_executando)
        CanClose = false;
}

void TF_ExpedicaoNovoConsultaClienteSefaz::gerenciaConsultaClienteSefaz(double romaneio)
{
    // Stored before the window opens because the check starts later from the event loop, and
    // `executaConsultaSefaz` takes the number from this field.
    romaneioConsulta = romaneio;
    if (RomaneioExigeConsulta(romaneio)) {
        showModal();
    } else {
        // No check runs on this path, so the verdict is reset here; otherwise a block or count
        // from an earlier load would still be read as belonging to this one.
        bloqueado = false;
        qtdeNaoConsultado = 0;
    }
}

void TF_ExpedicaoNovoConsultaClienteSefaz::executaConsultaSefaz()
{
    ConsultaRomaneio(romaneioConsulta);
}

bool TF_ExpedicaoNovoConsultaClienteSefaz::RomaneioExigeConsulta(double romaneio)
{
    Query Q(&DataBase());
    // An aggregate without GROUP BY always gives one row, so the field is read without testing for
    // an empty result. The inner COALESCE makes an order without a category, or with a null flag,
    // count as 1; the outer one turns a load without orders into 0. Flags of 1, 0 and null add up
    // to 2, so the check is required.
    Q.setSql(
        {QStringLiteral(
             "SELECT COALESCE(SUM(COALESCE(CP.CONSULTA_SIT_CLIENTE_SEFAZ, 1)), 0) AS TOTAL"),
         QStringLiteral("  FROM NUVRA_VEN.PEDIDO P"),
         QStringLiteral("  LEFT JOIN NUVRA_VEN.CATEGORIA_PEDIDO CP"),
         QStringLiteral("    ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO"),
         QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO")});
    Q.setParam(QStringLiteral("ROMANEIO"), Value(romaneio));
    Q.open();
    return Q.field(0).asFloat() > 0;
}

QString TF_ExpedicaoNovoConsultaClienteSefaz::SituacaoBloqueioCliente(double cliente)
{
    Query Q(&DataBase());
    // The newest history row alone decides, whatever came before it, and the higher id wins
    // between equal dates. NULLS LAST is needed because PostgreSQL puts nulls first in descending
    // order, which would let an undated row win. A customer without history gives "N".
    Q.setSql({QStringLiteral("SELECT /*PRG# 9001*/ TIPO"),
              QStringLiteral("  FROM NUVRA_FIN.HISTORICO_BLOQUEIO_CLIENTE"),
              QStringLiteral(" WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE"),
              QStringLiteral(" ORDER BY DATA DESC NULLS LAST, ID_HISTORICO_BLOQUEIO DESC"),
              QStringLiteral(" LIMIT 1")});
    Q.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(cliente));
    Q.open();
    return Q.isEmpty() ? QStringLiteral("N") : Q.field(0).asString();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::ConsultaRomaneio(double romaneio)
{
    m_executando = true;
    // Clears the flag on every way out, including the early return for an empty load and an
    // exception. If it stayed set, `FormCloseQuery` would go on refusing to close the window.
    struct Fim
    {
        bool &executando;
        ~Fim() { executando = false; }
    } fim{m_executando};

    bloqueado = false;
    qtdeNaoConsultado = 0;
    sMsg.clear();

    // Both sets follow the dispatch place: a load dispatched from 'M' checks only its orders
    // dispatched from 'L'; a load without a place checks nothing.
    const QString local = QStringLiteral("   AND ((R.LOCAL_EXPEDICAO = 'M' AND P.LOCAL_EXPEDICAO = "
                                         "'L') OR R.LOCAL_EXPEDICAO <> 'M')");
    // Shared by both halves of the UNION, whose column lists must match. RPAD fills or cuts the
    // name to exactly 22 characters, and a null or empty name becomes 22 spaces, so the table
    // keeps its shape.
    const QString campos = QStringLiteral(
        "       P.CODIGO_EMPRESA, C.CODIGO_CLIENTE, C.CGC, C.UF,"
        " RPAD(COALESCE(NULLIF(C.NOME_FANTAZIA, ''), ' '), 22) AS NOME_FANTASIA, C.TIPO_PESSOA");
    const QString origem = QStringLiteral(
        "  FROM NUVRA_VEN.PEDIDO P"
        "  JOIN NUVRA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"
        "  LEFT JOIN NUVRA_VEN.CATEGORIA_PEDIDO CP"
        "    ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO");
    Query Q(&DataBase());
    // The first half takes the customer of the order, the second the customer in
    // CODIGO_CLIENTE_REMESSA where the category asks for it. One order can therefore give two
    // rows: order 500 appears as (500, 1) and (500, 2), sorted next to each other. TIPO_CONSULTA
    // later decides which column of the order receives the letter.
    Q.setSql({QStringLiteral("SELECT /*PRG #9001*/ P.SEQUENCIAL_PEDIDO, 1 AS TIPO_CONSULTA,"),
              campos,
              origem,
              QStringLiteral("  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
              QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO"),
              QStringLiteral("   AND COALESCE(CP.CONSULTA_SIT_CLIENTE_SEFAZ, 1) = 1"),
              local,
              QStringLiteral("UNION"),
              QStringLiteral("SELECT /*PRG #9001*/ P.SEQUENCIAL_PEDIDO, 2 AS TIPO_CONSULTA,"),
              campos,
              origem,
              QStringLiteral(
                  "  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE_REMESSA"),
              QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO"),
              QStringLiteral("   AND COALESCE(CP.GERAR_NOTA_REMESSA, 0) = 1"),
              QStringLiteral("   AND P.CODIGO_CLIENTE_REMESSA IS NOT NULL"),
              local,
              QStringLiteral(" ORDER BY 1, 2")});
    Q.setParam(QStringLiteral("ROMANEIO"), Value(romaneio));
    Q.open();

    // Possible even after `RomaneioExigeConsulta` said yes, because the dispatch-place condition
    // applies only here. The load then counts as neither blocked nor unchecked.
    if (Q.isEmpty()) {
        AdicionaLinhaResultado(QStringLiteral("NÃO EXISTEM PEDIDOS PARA CONSULTAR"),
                               kPreto,
                               QFont::Normal);
        return;
    }

    barraProgressoConsulta->setMaximum(Q.recordCount());
    lblConsultandoRomaneio->setText(QStringLiteral("Consultando o Romaneio... ")
                                    + QString::number(qint64(romaneio)));
    AdicionaLinhaResultado(kSeparador, kPreto, QFont::Normal);
    AdicionaLinhaResultado(
        QStringLiteral("| PEDIDO | CLIENTE                       | SITUAÇÃO SEFAZ  |  BLOQUEADO |"),
        kPreto,
        QFont::Normal);
    AdicionaLinhaResultado(kSeparador, kPreto, QFont::Normal);

    for (Q.first(); !Q.eof(); Q.next()) {
        barraProgressoConsulta->setValue(barraProgressoConsulta->value() + 1);
        // Lets the bar and the text repaint during the loop. It also delivers clicks, which is why
        // `m_executando` must be set before this point.
        QCoreApplication::processEvents();
        const double pedido = Q.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat();
        const int tipo = int(Q.fieldByName(QStringLiteral("TIPO_CONSULTA")).asInteger());
        const double cliente = Q.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asFloat();
        const QString cgc = Q.fieldByName(QStringLiteral("CGC")).asString();
        // Order 1234 of customer 56 starts as "|    1234|      56-", followed by the padded name
        // and a bar. Each result then adds the last two cells.
        const QString prefixo = QLatin1Char('|') + Numero8(pedido) + QLatin1Char('|')
                                + Numero8(cliente) + QLatin1Char('-')
                                + Q.fieldByName(QStringLiteral("NOME_FANTASIA")).asString()
                                + QLatin1Char('|');

        // A customer already blocked is not looked up again; no occurrence is written and the
        // order's letter stays as it was. This also catches a customer blocked by an earlier row
        // of this same run.
        if (SituacaoBloqueioCliente(cliente) == QLatin1String("B")) {
            AdicionaLinhaResultado(prefixo + QStringLiteral(" NAO CONSULTADO  |     SIM    |"),
                                   kVermelho,
                                   QFont::Normal);
            bloqueado = true;
            AcrescentaCodigo(sMsg, cliente);
            continue;
        }

        // Only customers of type "J" go on to the lookup by CNPJ. The others are marked "H"
        // directly, without an occurrence.
        if (Q.fieldByName(QStringLiteral("TIPO_PESSOA")).asString() != QLatin1String("J")) {
            AtualizaSituacaoSefazPedido(QStringLiteral("H"), tipo, pedido);
            AdicionaLinhaResultado(prefixo + QStringLiteral(" HABILITADO      |     NÃO    |"),
                                   kVerde,
                                   QFont::Normal);
            continue;
        }

        // A failure is caught row by row, so one bad lookup does not keep the remaining customers
        // from being checked.
        try {
            // The lookup runs before the transaction opens, so no transaction is held while
            // waiting for the answer.
            const int resultado
                = SEFAZ->ConsultaCNPJ(Q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
                                      cgc,
                                      Q.fieldByName(QStringLiteral("UF")).asString());
            // Copied now because the next row uses the same `SEFAZ` object.
            const QString xml = SEFAZ->XMLCadastro.XML;
            const Efeito efeito = EfeitoResultado(resultado);
            // A row's occurrence, block and letter stand or fall together.
            DataBase().transact([&] {
                GravaOcorrenciaCliente(cliente, efeito.historico, QStringLiteral("Z"), xml, cgc);
                if (efeito.bloqueia)
                    BloqueiaClienteSefaz(cliente);
                AtualizaSituacaoSefazPedido(efeito.letra, tipo, pedido);
            });
            // The totals change only after the transaction has gone through. If it raises, the row
            // is counted once, as not consulted, and not as blocked as well.
            if (efeito.bloqueia) {
                bloqueado = true;
                AcrescentaCodigo(sMsg, cliente);
            }
            if (efeito.naoConsultado)
                qtdeNaoConsultado = qtdeNaoConsultado + 1;
            AdicionaLinhaResultado(prefixo + efeito.situacao, efeito.cor, QFont::Normal);
        } catch (...) {
            // The row was not checked, so it must not pass as if it had been.
            qtdeNaoConsultado = qtdeNaoConsultado + 1;
            AdicionaLinhaResultado(QStringLiteral("***ERRO NA CONSULTA A SEFAZ***"),
                                   kVermelho,
                                   QFont::Normal);
        }
    }
    AdicionaLinhaResultado(kSeparador, kPreto, QFont::Normal);
}

void TF_ExpedicaoNovoConsultaClienteSefaz::GravaOcorrenciaCliente(double cliente,
                                                                  const QString &historico,
                                                                  const QString &tipoConsulta,
                                                                  const QString &xml,
                                                                  const QString &cgc)
{
    Query Q(&DataBase());
    Q.setSql(
        {QStringLiteral("INSERT /*PRG #9001*/ INTO NUVRA_FIN.OCORRENCIA_CLIENTE"),
         QStringLiteral("  (SEQUENCIAL_OCORRENCIA_CLIENTE, CODIGO_CLIENTE, DATA, TIPO_CONSULTA,"),
         QStringLiteral(
             "   TIPO_OCORRENCIA, HISTORICO, DATA_CRIACAO, USUARIO, NOME_ARQUIVO, ARQUIVO)"),
         QStringLiteral("VALUES (nextval('NUVRA_FIN.SQ_OCORRENCIA_CLIENTE'), :CODIGO_CLIENTE,"),
         QStringLiteral("   localtimestamp(0), :TIPO_CONSULTA, 0, :HISTORICO, localtimestamp(0),"),
         QStringLiteral("   session_user, :NOME_ARQUIVO, :ARQUIVO)")});
    Q.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(cliente));
    Q.setParam(QStringLiteral("TIPO_CONSULTA"), Value(tipoConsulta));
    Q.setParam(QStringLiteral("HISTORICO"), Value(historico));
    // Without an answer document both file columns are null. Otherwise the name joins the CNPJ,
    // the server's date as day, month and year, and ".xml", so two lookups of one customer on the
    // same day share a file name.
    if (xml.isEmpty()) {
        Q.setParam(QStringLiteral("NOME_ARQUIVO"), Value());
        Q.setParam(QStringLiteral("ARQUIVO"), Value());
    } else {
        Q.setParam(QStringLiteral("NOME_ARQUIVO"),
                   Value(cgc + DataServidor().toString(QStringLiteral("ddMMyyyy"))
                         + QStringLiteral(".xml")));
        Q.setParam(QStringLiteral("ARQUIVO"), Value(xml));
    }
    Q.execSql();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::BloqueiaClienteSefaz(double cliente)
{
    Query Q(&DataBase());
    // Blocking adds a history row of type 'B' instead of changing the customer. Being the newest,
    // it makes `SituacaoBloqueioCliente` answer "B" from then on, until a later row of another
    // type replaces it.
    Q.setSql(
        {QStringLiteral("INSERT /*PRG #9001*/ INTO NUVRA_FIN.HISTORICO_BLOQUEIO_CLIENTE"),
         QStringLiteral("  (ID_HISTORICO_BLOQUEIO, DATA, MOTIVO, TIPO, CODIGO_CLIENTE, USUARIO,"),
         QStringLiteral("   TIPO_MOTIVO)"),
         QStringLiteral("VALUES (nextval('NUVRA_FIN.SQ_HISTORICO_BLOQUEIO_CLIENTE'),"),
         QStringLiteral("   localtimestamp(0), 'NEGATIVADO - INATIVO NA SEFAZ', 'B',"),
         QStringLiteral("   :CODIGO_CLIENTE, session_user, 7)")});
    Q.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(cliente));
    Q.execSql();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::AtualizaSituacaoSefazPedido(const QString &situacao,
                                                                       int tipoConsulta,
                                                                       double pedido)
{
    Query Q(&DataBase());
    // One statement serves both kinds of row: 1 writes the letter to the EXPEDICAO column and 2 to
    // the REMESSA column, while the other column is set to its own value. Without those ELSE
    // branches, the second row of an order would erase the letter stored by the first.
    Q.setSql(
        {QStringLiteral("UPDATE /*PRG #9001*/ NUVRA_VEN.PEDIDO"),
         QStringLiteral("   SET SITUACAO_SEFAZ_EXPEDICAO = CASE WHEN :TIPO = 1 THEN :SITUACAO"),
         QStringLiteral("                                  ELSE SITUACAO_SEFAZ_EXPEDICAO END,"),
         QStringLiteral("       SITUACAO_SEFAZ_REMESSA = CASE WHEN :TIPO = 2 THEN :SITUACAO"),
         QStringLiteral("                                ELSE SITUACAO_SEFAZ_REMESSA END"),
         QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :PEDIDO")});
    Q.setParam(QStringLiteral("TIPO"), Value(tipoConsulta));
    Q.setParam(QStringLiteral("SITUACAO"), Value(situacao));
    Q.setParam(QStringLiteral("PEDIDO"), Value(pedido));
    Q.execSql();
}

void TF_ExpedicaoNovoConsultaClienteSefaz::AdicionaLinhaResultado(const QString &texto,
                                                                  const QColor &cor,
                                                                  QFont::Weight estilo)
{
    // A separate cursor at the end of the document is used, so a click or selection in the text
    // does not change where the next line goes.
    QTextCursor cursor(redtResultado->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat formato;
    formato.setForeground(cor);
    formato.setFontWeight(estilo);
    // The first line goes into the block an empty document already has; a new block there would
    // leave a blank line on top.
    if (!redtResultado->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(texto, formato);
    // Moves the visible cursor to the end, which scrolls the newest line into view.
    redtResultado->setTextCursor(cursor);
}

void TF_ExpedicaoNovoConsultaClienteSefaz::LimpaResultado()
{
    barraProgressoConsulta->setValue(0);
    lblConsultandoRomaneio->clear();
    redtResultado->clear();
}

bool TF_ExpedicaoNovoConsultaClienteSefaz::validarPedidosSemConsulta()
{
    // The session's own user must hold the right before the login is even offered. The login then
    // checks the right again for the user typed there, who may be someone else. The code relies on
    // `erp::abort` not returning, or the login would open regardless.
    if (!LiberaPedidoSemSintegra(UsuarioBanco().trimmed())) {
        erp::ui::messageDlg(QStringLiteral("Usuário sem permissão para Liberar Romaneio"),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
        erp::abort();
    }

    // The form has this window as parent and also a unique_ptr. That works because a QObject
    // removes itself from its parent when deleted, so it is freed once, at the end of this method.
    std::unique_ptr<TF_ExpedicaoLogin> login;
    try {
        login.reset(erp::ui::create<TF_ExpedicaoLogin>(this));
        login->showModal();
    } catch (...) {
        erp::abort();
    }
    // The result of `showModal` is not used: only a login that passed both checks sets `Conectou`,
    // so a cancelled one gives false.
    return login->Conectou;
}
