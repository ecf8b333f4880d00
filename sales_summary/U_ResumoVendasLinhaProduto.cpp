/*
 * Builds the filter panel and result grid of a sales summary by product line, checks what the user
 * enters, and runs the statement. Company and sales-group codes travel as rows under keys 2 and 1
 * of NUVRA.CLAUSULA_IN; the other filters go in as statement parameters or as predicates spliced
 * over markers. A lookup writes its pick into the edit and then runs the exit check of that edit.
 * A search runs in a fixed order: exit check, session lists, period, fresh statement text,
 * parameters, splices, open. The detail, chart and print buttons then start from this same form.
 */
#include "U_ResumoVendasLinhaProduto.h"

#include "R_ResumoVendasLinhaProduto.h"
#include "forms/RadioGroup.h"
#include "ResumoVendasJanela.h"
#include "ResumoVendasSql.h"
#include "Rotinas.h"
#include "U_Datamodule_Library.h"
#include "U_ResumoVendasLinhaProdutoConsultaLinha.h"
#include "U_ResumoVendasLinhaProdutoDetalhe.h"
#include "U_ResumoVendasLinhaProdutoGraficoLinha.h"
#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "forms/U_PesquisaGlobal5.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cmath>
#include <memory>

using erp::Value;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

// The destructor puts this back to null when it points at the form being destroyed.
TF_ResumoVendasLinhaProduto *F_ResumoVendasLinhaProduto = nullptr;

namespace {

// Who may see a region: the user's staff row sees every region, or the region is listed for the
// user. The summary statement and the agent check take the list whenever the flag is not 1; the
// lookups and the region and client checks only when it is exactly 0.
const char *const RegiaoVisivel
    = "(F.VISUALIZAR_REGIOES = 1 OR (F.VISUALIZAR_REGIOES = 0 AND EXISTS (SELECT 1 FROM "
      "NUVRA_FIN.REGIAO_USUARIO RU WHERE RU.SEQUENCIAL_REGIAO_VENDA = %1 AND RU.USUARIO = "
      "CAST(session_user AS varchar))))";
// Differs from RegiaoVisivel when the flag is neither 0 nor 1. With a flag of 2 or null, a region
// listed for the user passes here, while RegiaoVisivel rejects it, because its list branch also
// demands a flag of exactly 0.
const char *const RegiaoVisivelSalvoUm
    = "(F.VISUALIZAR_REGIOES = 1 OR EXISTS (SELECT 1 FROM NUVRA_FIN.REGIAO_USUARIO RU WHERE "
      "RU.SEQUENCIAL_REGIAO_VENDA = %1 AND RU.USUARIO = CAST(session_user AS varchar)))";
// An inner join on the logged-in user's own staff row, which supplies the F that both visibility
// predicates read. A user without a staff row gets no rows from the statements that include it,
// whatever regions are listed for that user.
const char *const Funcionario
    = "JOIN NUVRA_RH.FUNCIONARIO F ON F.USERNAME = CAST(session_user AS varchar)";

QString regiaoVisivel(const QString &coluna)
{
    // The column comes from literals in this code and not from user input, since it enters the
    // statement as plain text.
    return QString::fromLatin1(RegiaoVisivel).arg(coluna);
}

/// A whole number of an edit as statement text (a number literal, never a cast of user text).
QString numero(const TNumEdit *edit)
{
    // The 'f' format with no decimals writes every digit with no exponent and no separator:
    // 1234567 gives "1234567", where the default format of QString::number would give
    // "1.23457e+06".
    return QString::number(edit->Value(), 'f', 0);
}

/// A key read from the database as the header texts show it.
QString textoCodigo(const Value &v)
{
    // A key may arrive as a floating number, so a whole one is printed through an integer: 12.0
    // gives "12". Under 1e15 a double holds whole numbers exactly, so the cast loses nothing.
    // Fractions, larger numbers and keys that are not numbers fall through to the value's own
    // text.
    const double d = v.toDouble();
    if (v.isNumber() && d == std::floor(d) && std::abs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return v.toString();
}

bool emBranco(const QString &texto)
{
    // Spaces and line breaks alone count as blank, so a memo holding only empty lines is treated
    // as no list at all.
    return texto.trimmed().isEmpty();
}

QLabel *rotulo(QWidget *pai, const QString &nome, const QString &texto = {})
{
    // The parent widget owns the label, as it does the controls the helpers below create, so none
    // of them is deleted by hand.
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

QToolButton *botaoPesquisa(QWidget *pai, const QString &nome)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(QStringLiteral("..."));
    // Without a focus policy the button never takes the focus when clicked. The lookup handlers
    // therefore name the edit they serve with setActiveControl.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

TNumEdit *edicaoNumerica(QWidget *pai, const QString &nome, bool separador)
{
    auto *e = new TNumEdit(pai);
    e->setObjectName(nome);
    e->setDecimals(0);
    e->setShowSeparator(separador);
    // Zero is the value for "no filter" in every numeric edit of this form; the exit checks and
    // the lookup statements test for it.
    e->setValue(0);
    return e;
}

QCheckBox *caixa(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(nome);
    return c;
}

QPlainTextEdit *memo(QWidget *pai, const QString &nome)
{
    auto *m = new QPlainTextEdit(pai);
    m->setObjectName(nome);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, one visible row is one line of text, which matches how Linhas splits the
    // memo into codes.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFixedHeight(48);
    return m;
}

QDateEdit *edicaoData(QWidget *pai, const QString &nome)
{
    auto *d = new QDateEdit(pai);
    d->setObjectName(nome);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

Query *consulta(QObject *dono, const QString &nome)
{
    // The form passed as owner deletes the query together with itself.
    auto *q = new Query(&DataBase(), dono);
    q->setObjectName(nome);
    return q;
}

} // namespace

TF_ResumoVendasLinhaProduto::TF_ResumoVendasLinhaProduto(QObject *owner)
    : TCF_ResumoVendasLinhaProduto(owner)
{
    setName(QStringLiteral("F_ResumoVendasLinhaProduto"));
    setCaption(QStringLiteral("Resumo de Vendas por Linha e Produto"));

    // The controls must exist before the rest of the constructor runs, because the data set, the
    // click bindings and the exit handlers below all use the pointers these two calls fill.
    criaFiltros();
    criaGrade();

    Q_ConsultaLinha = consulta(this, QStringLiteral("Q_ConsultaLinha"));
    Q_ConsultaLinha->setParamCheck(false);
    // Keeps the statement with its markers in place. FormShow and every search copy this text into
    // Q_Consulta, and the splicing is done on the copy only, so this one must stay unmodified.
    Q_ConsultaLinha->setSql(TextoResumoVendas(NivelResumoVendas::Linha));
    Q_Consulta = consulta(this, QStringLiteral("Q_Consulta"));
    // The hook runs on every open, so the display formats are applied after each search and not
    // just once.
    Q_Consulta->afterOpen = [this](Query &) { Q_ConsultaAfterOpen(); };
    grdResumoLinha->setDataSet(Q_Consulta);

    // Offers the companies the user has permission for, minus those already under key 2. This is
    // why regravaEmpresas rewrites key 2 as soon as a company is picked: the next lookup then no
    // longer lists it.
    Q_Empresa = consulta(this, QStringLiteral("Q_Empresa"));
    Q_Empresa->setSql({QStringLiteral(
        "SELECT CODIGO_EMPRESA \"Código Empresa\", RAZAO_SOCIAL \"Descrição\" FROM "
        "NUVRA_FIS.EMPRESA E "
        "WHERE NUVRA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 AND NOT EXISTS (SELECT 1 FROM "
        "NUVRA.CLAUSULA_IN CI WHERE CI.CHAVE = 2 AND CI.NUMERO = E.CODIGO_EMPRESA) "
        "ORDER BY CODIGO_EMPRESA")});
    // Finds one company by code. The search uses it both to reject unknown codes and to read back
    // the stored code and the company name for the header text.
    Q_ValidaEmpresa = consulta(this, QStringLiteral("Q_ValidaEmpresa"));
    Q_ValidaEmpresa->setSql({QStringLiteral("SELECT /*PRG# 335*/ *"),
                             QStringLiteral("  FROM NUVRA_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa")});
    Q_ValidaGrupoVenda = consulta(this, QStringLiteral("Q_ValidaGrupoVenda"));
    Q_ValidaGrupoVenda->setSql(
        {QStringLiteral("SELECT /*PRG# 335*/ *"),
         QStringLiteral("  FROM NUVRA_FIN.GRUPO_REGIAO_VENDA"),
         QStringLiteral(" WHERE ID_GRUPO_REGIAO_VENDA = :id_grupo_regiao_venda")});

    // Assigning onShow replaces the handler the base class put there, so it is saved first and
    // called ahead of FormShow. Dropping the copy would lose whatever the base does on show.
    const auto mostraBase = onShow;
    onShow = [this, mostraBase] {
        if (mostraBase)
            mostraBase();
        FormShow();
    };
    onKeyDown = [this](int &key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    b_detalhe->OnClick = [this] { b_detalheClick(); };
    b_grafico->OnClick = [this] { b_graficoClick(); };
    b_imprime->OnClick = [this] { b_imprimeClick(); };
    // A double click on a row goes through the detail button, so both ways in share one handler.
    erp::ui::bind(grdResumoLinha, &erp::ui::Grid::dblClick, this, [this] { b_detalhe->Click(); });

    using Self = TF_ResumoVendasLinhaProduto;
    // Pairs each lookup button with its handler; a new button needs a row here, or its click does
    // nothing.
    const std::pair<QToolButton *, void (Self::*)()> botoes[] = {
        {SpeedButton10, &Self::SpeedButton10Click},
        {SpeedButton8, &Self::SpeedButton8Click},
        {SpeedButton1, &Self::SpeedButton1Click},
        {SpeedButton9, &Self::SpeedButton9Click},
        {SpeedButton2, &Self::SpeedButton2Click},
        {SpeedButton5, &Self::SpeedButton5Click},
        {SpeedButton3, &Self::SpeedButton3Click},
        {SpeedButton4, &Self::SpeedButton4Click},
    };
    for (const auto &[botao, clique] : botoes)
        erp::ui::bind(botao, &QToolButton::clicked, this, clique);

    // These handlers run when the user leaves the edit. The lookups also call them directly after
    // setting a value, so a picked code and a typed code pass the same check.
    setExitHandler(dbeEmpresa, [this] { dbeEmpresaExit(); });
    setExitHandler(dbeGrupoVenda, [this] { dbeGrupoVendaExit(); });
    setExitHandler(NumEdit1, [this] { NumEdit1Exit(); });
    setExitHandler(NumEdit6, [this] { NumEdit6Exit(); });
    setExitHandler(NumEdit2, [this] { NumEdit2Exit(); });
    setExitHandler(NumEdit3, [this] { NumEdit3Exit(); });

    // A box changed in code runs its handler as a click would.
    erp::ui::bind(CheckBox1, &QCheckBox::toggled, this, &Self::CheckBox1Click);
    erp::ui::bind(CheckBox4, &QCheckBox::toggled, this, &Self::CheckBox4Click);
    erp::ui::bind(CheckBox2, &QCheckBox::toggled, this, &Self::CheckBox2Click);
    erp::ui::bind(CheckBox3, &QCheckBox::toggled, this, &Self::CheckBox3Click);
    cxRadioGroup1->OnClick = [this] { cxRadioGroup1Click(); };
}

TF_ResumoVendasLinhaProduto::~TF_ResumoVendasLinhaProduto()
{
    // The global is cleared only if it refers to this very form; destroying another instance must
    // not wipe a pointer to one that is still alive.
    if (F_ResumoVendasLinhaProduto == this)
        F_ResumoVendasLinhaProduto = nullptr;
}

void TF_ResumoVendasLinhaProduto::criaFiltros()
{
    QWidget *p = Panel2;
    auto *grade = new QGridLayout(p);
    int linha = 0;
    // Lays out one row of the panel: label in column 0, edit in column 1, optional button in
    // column 2 and optional description across columns 3 to 5. It captures the row counter by
    // reference and advances it, so the order of the calls is the order of the rows. Rows built by
    // hand have to advance the counter themselves.
    const auto campo = [&](const QString &nome,
                           const QString &texto,
                           QWidget *edicao,
                           QWidget *botao,
                           QLabel *descricao) {
        grade->addWidget(rotulo(p, nome, texto), linha, 0);
        grade->addWidget(edicao, linha, 1);
        if (botao)
            grade->addWidget(botao, linha, 2);
        if (descricao)
            grade->addWidget(descricao, linha, 3, 1, 3);
        ++linha;
    };

    // Created in tab order, so the focus chain follows the panel from top to bottom.
    dbeEmpresa = memo(p, QStringLiteral("dbeEmpresa"));
    SpeedButton10 = botaoPesquisa(p, QStringLiteral("SpeedButton10"));
    Label19 = rotulo(p, QStringLiteral("Label19"));
    campo(QStringLiteral("Label1"), QStringLiteral("Empresa"), dbeEmpresa, SpeedButton10, Label19);

    AdrockDateTimeEdit1 = edicaoData(p, QStringLiteral("AdrockDateTimeEdit1"));
    AdrockDateTimeEdit2 = edicaoData(p, QStringLiteral("AdrockDateTimeEdit2"));
    grade->addWidget(rotulo(p, QStringLiteral("Label2"), QStringLiteral("Período")), linha, 0);
    grade->addWidget(AdrockDateTimeEdit1, linha, 1);
    grade->addWidget(AdrockDateTimeEdit2, linha, 3);
    ++linha;

    dbeGrupoVenda = memo(p, QStringLiteral("dbeGrupoVenda"));
    SpeedButton8 = botaoPesquisa(p, QStringLiteral("SpeedButton8"));
    Label16 = rotulo(p, QStringLiteral("Label16"), QStringLiteral("<Todos>"));
    campo(QStringLiteral("Label15"),
          QStringLiteral("Grupo de Venda"),
          dbeGrupoVenda,
          SpeedButton8,
          Label16);

    NumEdit1 = edicaoNumerica(p, QStringLiteral("NumEdit1"), false);
    SpeedButton1 = botaoPesquisa(p, QStringLiteral("SpeedButton1"));
    Label5 = rotulo(p, QStringLiteral("Label5"), QStringLiteral("<Todas>"));
    campo(QStringLiteral("Label3"),
          QStringLiteral("Região de Venda"),
          NumEdit1,
          SpeedButton1,
          Label5);

    NumEdit6 = edicaoNumerica(p, QStringLiteral("NumEdit6"), false);
    SpeedButton9 = botaoPesquisa(p, QStringLiteral("SpeedButton9"));
    Label18 = rotulo(p, QStringLiteral("Label18"), QStringLiteral("<Todas>"));
    campo(QStringLiteral("Label17"), QStringLiteral("Equipe Venda"), NumEdit6, SpeedButton9, Label18);

    // Agent and client codes are shown with a thousands separator, region and team codes without
    // one. This affects the display only, since statements take the numeric value.
    NumEdit2 = edicaoNumerica(p, QStringLiteral("NumEdit2"), true);
    SpeedButton2 = botaoPesquisa(p, QStringLiteral("SpeedButton2"));
    Label6 = rotulo(p, QStringLiteral("Label6"), QStringLiteral("<Todas>"));
    campo(QStringLiteral("Label4"), QStringLiteral("Agente"), NumEdit2, SpeedButton2, Label6);

    NumEdit3 = edicaoNumerica(p, QStringLiteral("NumEdit3"), true);
    SpeedButton5 = botaoPesquisa(p, QStringLiteral("SpeedButton5"));
    Label12 = rotulo(p, QStringLiteral("Label12"), QStringLiteral("<Todos>"));
    campo(QStringLiteral("Label11"), QStringLiteral("Cliente"), NumEdit3, SpeedButton5, Label12);

    CheckBox5 = caixa(p, QStringLiteral("CheckBox5"), QStringLiteral("Considerar Rede"));
    cbxDescontarAcordo = caixa(p,
                               QStringLiteral("cbxDescontarAcordo"),
                               QStringLiteral("Descontar Acordo Comercial"));
    grade->addWidget(CheckBox5, linha, 1);
    grade->addWidget(cbxDescontarAcordo, linha, 3, 1, 3);
    ++linha;

    Edit3 = new QLineEdit(p);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    CheckBox1 = caixa(p, QStringLiteral("CheckBox1"), QStringLiteral("Considerar"));
    CheckBox4 = caixa(p, QStringLiteral("CheckBox4"), QStringLiteral("Desconsiderar"));
    SpeedButton3 = botaoPesquisa(p, QStringLiteral("SpeedButton3"));
    grade->addWidget(rotulo(p, QStringLiteral("Label7"), QStringLiteral("Categoria")), linha, 0);
    grade->addWidget(Edit3, linha, 1);
    grade->addWidget(SpeedButton3, linha, 2);
    grade->addWidget(CheckBox1, linha, 3);
    grade->addWidget(CheckBox4, linha, 4);
    ++linha;

    // The order of these items is a contract with the operacoes table in B_LocalizaClick, which
    // turns the item index into the OPERACAO parameter. Moving or inserting an item here means
    // changing that table in the same way.
    cxRadioGroup1 = new TcxRadioGroup(p,
                                      QStringLiteral("cxRadioGroup1"),
                                      {QStringLiteral("Somente Vendas"),
                                       QStringLiteral("Vendas e Transferência"),
                                       QStringLiteral("Todas Categorias")},
                                      2);
    cxRadioGroup1->setItemIndex(0);
    grade->addWidget(cxRadioGroup1, linha, 1, 1, 5);
    ++linha;

    Edit2 = new QLineEdit(p);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    CheckBox2 = caixa(p, QStringLiteral("CheckBox2"), QStringLiteral("Considerar"));
    CheckBox3 = caixa(p, QStringLiteral("CheckBox3"), QStringLiteral("Desconsiderar"));
    SpeedButton4 = botaoPesquisa(p, QStringLiteral("SpeedButton4"));
    grade->addWidget(rotulo(p, QStringLiteral("Label8"), QStringLiteral("Linha")), linha, 0);
    grade->addWidget(Edit2, linha, 1);
    grade->addWidget(SpeedButton4, linha, 2);
    grade->addWidget(CheckBox2, linha, 3);
    grade->addWidget(CheckBox3, linha, 4);
    ++linha;

    cbxDesconsiderarDevolucoes = caixa(p,
                                       QStringLiteral("cbxDesconsiderarDevolucoes"),
                                       QStringLiteral("Desconsiderar Devoluções"));
    grade->addWidget(cbxDesconsiderarDevolucoes, linha, 1, 1, 3);
    grade->setColumnStretch(5, 1);

    // The category and line lists start disabled because none of their boxes is checked yet. From
    // here on listaClicada switches them on and off.
    for (QWidget *w : {static_cast<QWidget *>(Edit3),
                       static_cast<QWidget *>(SpeedButton3),
                       static_cast<QWidget *>(Edit2),
                       static_cast<QWidget *>(SpeedButton4)})
        w->setEnabled(false);

    // The order in which Tab visits the controls. The lookup buttons are left out because they
    // take no focus; the two list edits are included, and Qt passes over them while they are
    // disabled.
    QWidget *ordem[] = {dbeEmpresa,
                        AdrockDateTimeEdit1,
                        AdrockDateTimeEdit2,
                        dbeGrupoVenda,
                        NumEdit1,
                        NumEdit6,
                        NumEdit2,
                        NumEdit3,
                        CheckBox5,
                        cbxDescontarAcordo,
                        Edit3,
                        CheckBox1,
                        CheckBox4,
                        cxRadioGroup1,
                        Edit2,
                        CheckBox2,
                        CheckBox3,
                        cbxDesconsiderarDevolucoes};
    // Each call links one control to the next, so the pairs must be chained from first to last;
    // linking them in another order can break up links already made.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
}

void TF_ResumoVendasLinhaProduto::criaGrade()
{
    // The first entry of each row is a field name of the summary statement and has to match it.
    // PESO_TOTAL and VALOR_TOTAL are also fields of the result, formatted in Q_ConsultaAfterOpen,
    // but they have no column here.
    static const ColunaResumo colunas[] = {
        {"LINHA", "Linha", 209},
        {"QUANTIDADE", "Qtde", 70},
        {"PESO", "Peso", 84},
        {"PESO_MEDIO", "Peso Md. Diário", 105},
        {"PERCENTUAL_PESO", "(%) Peso", 73},
        {"VALOR", "R$ Venda", 97},
        {"VALORVENDA", "R$ Tabela", 96},
        {"PRECO_MEDIO", "Preço Md.", 75},
        {"PERCENTUAL_VALOR", "(%) Valor", 76},
        {"PRAZO_MEDIO", "Prazo Md.", 70},
    };
    grdResumoLinha = CriaGradeResumo(Panel3,
                                     QStringLiteral("grdResumoLinha"),
                                     colunas,
                                     {"VALOR", "VALORVENDA", "PERCENTUAL_VALOR"});
}

QStringList TF_ResumoVendasLinhaProduto::Linhas(const QPlainTextEdit *memo)
{
    // Splitting an empty text would give a list with one empty string, so an empty memo is
    // answered with an empty list. Blank lines in between or at the end do come through: "1", "2"
    // and a trailing line break give three elements, and callers skip or remove the blank one.
    const QString texto = memo->toPlainText();
    return texto.isEmpty() ? QStringList() : texto.split(QLatin1Char('\n'));
}

// --- opening -------------------------------------------------------------------------------

void TF_ResumoVendasLinhaProduto::FormShow()
{
    // Gives Q_Consulta the statement text before the first search; B_LocalizaClick copies it again
    // for each search.
    Q_Consulta->setSql(Q_ConsultaLinha->sql());
    Q_Empresa->open();
    // Both ends of the period start at the database server's date, so a wrong clock on the
    // workstation does not shift the default period.
    const QDate hoje = DataServidor().date();
    AdrockDateTimeEdit1->setDate(hoje);
    AdrockDateTimeEdit2->setDate(hoje);
    Label5->setText(QStringLiteral("<Todas>"));
    Label6->setText(QStringLiteral("<Todas>"));
    Label12->setText(QStringLiteral("<Todos>"));
    dbeEmpresa->appendPlainText(textoCodigo(EmpresaAtual()));
    Label19->clear();
}

// --- keys and lookups -----------------------------------------------------------------------

void TF_ResumoVendasLinhaProduto::FormKeyDown(int &Key, Qt::KeyboardModifiers)
{
    // The form sees the keys first and passes them to the handler of the focused edit. Focus
    // anywhere else matches no branch, and the key is left untouched.
    QWidget *ativo = activeControl();
    if (ativo == dbeEmpresa)
        dbeEmpresaKeyDown(Key);
    else if (ativo == dbeGrupoVenda)
        dbeGrupoVendaKeyDown(Key);
    else if (ativo == NumEdit1)
        NumEdit1KeyDown(Key);
    else if (ativo == NumEdit6)
        NumEdit6KeyDown(Key);
    else if (ativo == NumEdit2)
        NumEdit2KeyDown(Key);
    else if (ativo == NumEdit3)
        NumEdit3KeyDown(Key);
    else if (ativo == Edit3)
        Edit3KeyDown(Key);
    else if (ativo == Edit2)
        Edit2KeyDown(Key);
}

void TF_ResumoVendasLinhaProduto::dbeEmpresaKeyDown(int &Key)
{
    // F3 presses the lookup button beside the edit, and the handlers below do the same for their
    // own edits. Qt ignores click() on a disabled button.
    if (Key == Qt::Key_F3)
        SpeedButton10->click();
}

void TF_ResumoVendasLinhaProduto::dbeGrupoVendaKeyDown(int &Key)
{
    if (Key == Qt::Key_F3)
        SpeedButton8->click();
}

void TF_ResumoVendasLinhaProduto::NumEdit1KeyDown(int &Key)
{
    if (Key == Qt::Key_F3)
        SpeedButton1->click();
}

void TF_ResumoVendasLinhaProduto::NumEdit6KeyDown(int &Key)
{
    if (Key == Qt::Key_F3)
        SpeedButton9->click();
}

void TF_ResumoVendasLinhaProduto::NumEdit2KeyDown(int &Key)
{
    if (Key == Qt::Key_F3)
        SpeedButton2->click();
}

void TF_ResumoVendasLinhaProduto::NumEdit3KeyDown(int &Key)
{
    if (Key == Qt::Key_F3)
        SpeedButton5->click();
}

void TF_ResumoVendasLinhaProduto::Edit3KeyDown(int &Key)
{
    // Calls the handler directly and not through the button, so the disabled state is not checked
    // by Qt here; SpeedButton3Click checks it itself.
    if (Key == Qt::Key_F3)
        SpeedButton3Click();
}

void TF_ResumoVendasLinhaProduto::Edit2KeyDown(int &Key)
{
    if (Key == Qt::Key_F3)
        SpeedButton4Click();
}

void TF_ResumoVendasLinhaProduto::regravaEmpresas()
{
    // Replaces the whole list under key 2 with the codes in the memo, so a company deleted from
    // the memo also leaves the key.
    LimpaClausulaIn(2);
    for (const QString &linha : Linhas(dbeEmpresa)) {
        if (emBranco(linha))
            continue;
        bool ok = false;
        // The whole line must be an integer once trimmed: " 12 " is taken as 12, while "12a" or
        // "12.5" raises the error. The codes of the lines before it are already under key 2 by
        // then.
        const qint64 codigo = linha.trimmed().toLongLong(&ok);
        if (!ok)
            throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(linha));
        InsereClausulaIn(2, Value(codigo));
    }
}

void TF_ResumoVendasLinhaProduto::SpeedButton10Click()
{
    setActiveControl(dbeEmpresa);
    const Value v = F_PesquisaGlobal5->Open(Q_Empresa->sqlText(), 1, 2, 1, pgWordSearch, QString());
    // A null result means nothing was picked, and the list and key 2 stay as they were. The other
    // lookups follow the same rule.
    if (v.isNull())
        return;
    dbeEmpresa->appendPlainText(textoCodigo(v));
    // The memo has to be extended before this call, because key 2 is rebuilt from the memo text
    // and not from the picked value.
    regravaEmpresas();
    setActiveControl(dbeEmpresa);
    // Setting the list in code leaves the focus in the memo, so the exit handler is called by hand
    // to refresh the label.
    dbeEmpresaExit();
}

void TF_ResumoVendasLinhaProduto::SpeedButton1Click()
{
    setActiveControl(NumEdit1);
    // Lists only the regions the user may see, using the same predicate as NumEdit1Exit, so a
    // region picked here is one that check accepts.
    const QString sql
        = QStringLiteral("SELECT DISTINCT RV.SEQUENCIAL_REGIAO_VENDA \"Código\", RV.NOME \"Nome\" "
                         "FROM NUVRA_FIN.REGIAO_VENDA RV %1 WHERE %2")
              .arg(QString::fromLatin1(Funcionario),
                   regiaoVisivel(QStringLiteral("RV.SEQUENCIAL_REGIAO_VENDA")));
    const Value v = F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch, QString());
    if (v.isNull())
        return;
    NumEdit1->setValue(v.toDouble());
    // Runs the check that also fills in the region name; setting the value alone would leave the
    // old label standing.
    NumEdit1Exit();
}

void TF_ResumoVendasLinhaProduto::SpeedButton9Click()
{
    setActiveControl(NumEdit6);
    // Only teams that have the logged-in user as a member are offered.
    const QString sql = QStringLiteral(
        "SELECT EV.CODIGO_EQUIPE_VENDA \"Equipe Venda\", EV.DESCRICAO \"Descrição\" "
        "FROM NUVRA_VEN.EQUIPE_VENDA EV WHERE EXISTS (SELECT 1 FROM NUVRA_VEN.EQUIPE_VENDA_USUARIO "
        "EU "
        "WHERE EU.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA AND EU.USERNAME = btrim(session_user))");
    const Value v = F_PesquisaGlobal5->Open(sql, 1, 1, 2, pgWordSearch, QString());
    if (v.isNull())
        return;
    NumEdit6->setValue(v.toDouble());
    NumEdit6Exit();
}

void TF_ResumoVendasLinhaProduto::SpeedButton2Click()
{
    setActiveControl(NumEdit2);
    // The region typed in NumEdit1 narrows the list. Region 7 becomes "(7 = 0 OR
    // RR.SEQUENCIAL_REGIAO_VENDA = 7)"; region 0 becomes "(0 = 0 OR ...)", which is true for every
    // row. DISTINCT is needed because an agent serving several regions comes out of the join once
    // per region.
    const QString sql
        = QStringLiteral(
              "SELECT DISTINCT R.CODIGO_REPRESENTANTE \"Código\", R.NOME_FANTASIA \"Nome "
              "Fantasia\", "
              "TC.DESCRICAO \"Tipo Comissão\" FROM NUVRA_FIN.REPRESENTANTE R "
              "JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON RR.CODIGO_REPRESENTANTE = "
              "R.CODIGO_REPRESENTANTE "
              "LEFT JOIN NUVRA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = R.ID_TIPO_COMISSAO %1 "
              "WHERE (%2 = 0 OR RR.SEQUENCIAL_REGIAO_VENDA = %2) AND %3 ORDER BY 1")
              .arg(QString::fromLatin1(Funcionario),
                   numero(NumEdit1),
                   regiaoVisivel(QStringLiteral("RR.SEQUENCIAL_REGIAO_VENDA")));
    const Value v = F_PesquisaGlobal5->Open(sql, 1, 1, 1, pgWordSearch, QString());
    if (v.isNull())
        return;
    NumEdit2->setValue(v.toDouble());
    NumEdit2Exit();
}

void TF_ResumoVendasLinhaProduto::SpeedButton5Click()
{
    setActiveControl(NumEdit3);
    // A client is reached through its agents and their regions, so the filter follows that chain
    // and narrows by the region and the agent already entered, where 0 leaves either one open.
    // DISTINCT folds together the rows of a client that has several agents or regions.
    const QString sql
        = QStringLiteral(
              "SELECT DISTINCT C.CODIGO_CLIENTE \"Código\", C.RAZAO_SOCIAL \"Razão Social\" "
              "FROM NUVRA_FIN.CLIENTE C "
              "JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
              "JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON RR.CODIGO_REPRESENTANTE = "
              "CR.CODIGO_REPRESENTANTE %1 "
              "WHERE (%2 = 0 OR RR.SEQUENCIAL_REGIAO_VENDA = %2) "
              "AND (%3 = 0 OR CR.CODIGO_REPRESENTANTE = %3) AND %4 ORDER BY 1")
              .arg(QString::fromLatin1(Funcionario),
                   numero(NumEdit1),
                   numero(NumEdit2),
                   regiaoVisivel(QStringLiteral("RR.SEQUENCIAL_REGIAO_VENDA")));
    const Value v = F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgWordSearch, QString());
    if (v.isNull())
        return;
    NumEdit3->setValue(v.toDouble());
    NumEdit3Exit();
}

void TF_ResumoVendasLinhaProduto::abreConsultaLinha(const QString &modo)
{
    // The mode has to be set before the dialog is created and shown. It is "G" from the
    // sales-group button, "C" from the category button and "L" from the product-line button.
    tipo_consulta = modo;
    struct Libera
    {
        // Runs on every way out of the method, including an exception thrown while the dialog is
        // being created or shown, so the global never keeps pointing at a deleted dialog. If
        // creation fails while the pointer is still null, the delete does nothing.
        ~Libera()
        {
            delete F_ResumoVendasLinhaProdutoConsultaLinha;
            F_ResumoVendasLinhaProdutoConsultaLinha = nullptr;
        }
    } libera;
    F_ResumoVendasLinhaProdutoConsultaLinha
        = erp::ui::create<TF_ResumoVendasLinhaProdutoConsultaLinha>(QCoreApplication::instance());
    F_ResumoVendasLinhaProdutoConsultaLinha->showModal();
}

void TF_ResumoVendasLinhaProduto::SpeedButton8Click()
{
    abreConsultaLinha(QStringLiteral("G"));
}

void TF_ResumoVendasLinhaProduto::SpeedButton3Click()
{
    // Needed because F3 in the category edit calls this method without going through the button.
    if (!SpeedButton3->isEnabled())
        return;
    abreConsultaLinha(QStringLiteral("C"));
}

void TF_ResumoVendasLinhaProduto::SpeedButton4Click()
{
    abreConsultaLinha(QStringLiteral("L"));
}

// --- exit checks ----------------------------------------------------------------------------

void TF_ResumoVendasLinhaProduto::dbeEmpresaExit()
{
    Label19->setText(emBranco(dbeEmpresa->toPlainText()) ? QStringLiteral("<Todos>") : QString());
}

void TF_ResumoVendasLinhaProduto::dbeGrupoVendaExit()
{
    if (!dbeGrupoVenda->toPlainText().isEmpty()) {
        // Shows the header text that B_LocalizaClick builds from the accepted groups.
        Label16->setText(GrupoVendaCabecalho);
    } else {
        Label16->setText(QStringLiteral("<Todos>"));
        // An emptied memo also empties key 1, so groups chosen earlier do not linger there.
        LimpaClausulaIn(1);
    }
}

void TF_ResumoVendasLinhaProduto::NumEdit1Exit()
{
    // Zero means every region and needs no query.
    if (NumEdit1->Value() == 0) {
        Label5->setText(QStringLiteral("Todas"));
        return;
    }
    // The first query only decides whether the region exists and is visible to the user; the name
    // for the label is fetched separately once that is settled.
    Query q(&DataBase());
    q.setSql({QStringLiteral("SELECT RV.SEQUENCIAL_REGIAO_VENDA FROM NUVRA_FIN.REGIAO_VENDA RV %1 "
                             "WHERE RV.SEQUENCIAL_REGIAO_VENDA = :regiao AND %2")
                  .arg(QString::fromLatin1(Funcionario),
                       regiaoVisivel(QStringLiteral("RV.SEQUENCIAL_REGIAO_VENDA")))});
    q.setParam(QStringLiteral("regiao"), NumEdit1->Value());
    q.open();
    if (q.isEmpty()) {
        // No message: the focus goes back and the label tells the region was not accepted.
        Label5->clear();
        setActiveControl(NumEdit1);
        return;
    }
    Label5->setText(BuscaValorChave(QStringLiteral("NUVRA_FIN.REGIAO_VENDA"),
                                    QStringLiteral("NOME"),
                                    QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                    QString(),
                                    Value(NumEdit1->Value()))
                        .toString());
}

void TF_ResumoVendasLinhaProduto::NumEdit6Exit()
{
    if (NumEdit6->Value() == 0) {
        Label18->setText(QStringLiteral("<Todas>"));
        return;
    }
    Label18->setText(BuscaValorChave(QStringLiteral("NUVRA_VEN.EQUIPE_VENDA"),
                                     QStringLiteral("DESCRICAO"),
                                     QStringLiteral("CODIGO_EQUIPE_VENDA"),
                                     QString(),
                                     Value(NumEdit6->Value()))
                         .toString());
}

void TF_ResumoVendasLinhaProduto::NumEdit2Exit()
{
    if (NumEdit2->Value() == 0) {
        Label6->setText(QStringLiteral("< Todos >"));
        // Without an agent nothing rules out the commercial-agreement discount, so a box disabled
        // for an earlier agent is released.
        cbxDescontarAcordo->setEnabled(true);
        return;
    }
    Query q(&DataBase());
    // The agent must serve the region entered, or any region the user may see when that is 0. The
    // casts fix the region parameter as numeric in both places it is used. The LEFT JOIN keeps an
    // agent that has no commission type; an inner join would report that agent as nonexistent.
    q.setSql(
        {QStringLiteral(
             "SELECT R.RAZAO_SOCIAL, TC.COMPOSICAO FROM NUVRA_FIN.REPRESENTANTE R "
             "JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON RR.CODIGO_REPRESENTANTE = "
             "R.CODIGO_REPRESENTANTE "
             "LEFT JOIN NUVRA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = R.ID_TIPO_COMISSAO %1 "
             "WHERE R.CODIGO_REPRESENTANTE = :representante "
             "AND (CAST(:regiao AS numeric) = 0 OR RR.SEQUENCIAL_REGIAO_VENDA = CAST(:regiao AS "
             "numeric)) "
             "AND %2")
             .arg(QString::fromLatin1(Funcionario),
                  QString::fromLatin1(RegiaoVisivelSalvoUm)
                      .arg(QStringLiteral("RR.SEQUENCIAL_REGIAO_VENDA")))});
    q.setParam(QStringLiteral("representante"), NumEdit2->Value());
    q.setParam(QStringLiteral("regiao"), NumEdit1->Value());
    q.open();
    if (q.isEmpty()) {
        erp::ui::messageDlg(QStringLiteral("Representante inexistente para esta Região de Venda!"),
                            Icon::Information,
                            {Result::Ok});
        // The lines below read the row that was found, so they must not be reached with an empty
        // result.
        erp::abort();
    }
    Label6->setText(q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString());
    // For an agent whose commission type has composition "O" the discount is not available. The
    // box is unchecked as well as disabled, because the search reads its checked state and would
    // otherwise still send 1.
    if (q.fieldByName(QStringLiteral("COMPOSICAO")).asString() == QLatin1String("O")) {
        cbxDescontarAcordo->setChecked(false);
        cbxDescontarAcordo->setEnabled(false);
    } else {
        cbxDescontarAcordo->setEnabled(true);
    }
}

void TF_ResumoVendasLinhaProduto::NumEdit3Exit()
{
    if (NumEdit3->Value() == 0) {
        // The CNPJ of the last client stays; with client 0 the search does not use it.
        Label12->setText(QStringLiteral("< Todos >"));
        return;
    }
    Query q(&DataBase());
    // Ties the client to both the region and the agent entered, each left open by 0. The join can
    // return the client several times, once per agent and region, but the name and the CGC are the
    // same in all of them, so reading the first row is enough.
    q.setSql({QStringLiteral(
                  "SELECT C.RAZAO_SOCIAL, C.CGC FROM NUVRA_FIN.CLIENTE C "
                  "JOIN NUVRA_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
                  "JOIN NUVRA_FIN.REGIAO_REPRESENTANTE RR ON RR.CODIGO_REPRESENTANTE = "
                  "CR.CODIGO_REPRESENTANTE %1 "
                  "WHERE C.CODIGO_CLIENTE = :cliente "
                  "AND (CAST(:regiao AS numeric) = 0 OR RR.SEQUENCIAL_REGIAO_VENDA = CAST(:regiao "
                  "AS numeric)) "
                  "AND (CAST(:representante AS numeric) = 0 "
                  "OR CR.CODIGO_REPRESENTANTE = CAST(:representante AS numeric)) AND %2")
                  .arg(QString::fromLatin1(Funcionario),
                       regiaoVisivel(QStringLiteral("RR.SEQUENCIAL_REGIAO_VENDA")))});
    q.setParam(QStringLiteral("cliente"), NumEdit3->Value());
    q.setParam(QStringLiteral("regiao"), NumEdit1->Value());
    q.setParam(QStringLiteral("representante"), NumEdit2->Value());
    q.open();
    if (q.isEmpty()) {
        erp::ui::messageDlg(
            QStringLiteral(
                "Cliente inexistente para esta Região de Venda e para este Representante!"),
            Icon::Error,
            {Result::Ok});
        erp::abort();
    }
    Label12->setText(q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString());
    // Kept for the search, which sends it as CGC_CLIENTE next to the client code.
    cgc_cliente = q.fieldByName(QStringLiteral("CGC")).asString();
}

// --- list controls --------------------------------------------------------------------------

void TF_ResumoVendasLinhaProduto::listaClicada(QCheckBox *caixa,
                                               QCheckBox *parceira,
                                               QLineEdit *edicao,
                                               QToolButton *botao)
{
    // Keeps the two boxes of a list exclusive. Say Desconsiderar is on and Considerar gets
    // checked: the edit is enabled and cleared, then the partner is unchecked, which calls this
    // method again for the partner. That inner call finds Considerar checked, skips the disabling
    // branch and only clears the edit. It goes no deeper, since toggled is emitted only when a
    // state really changes.
    if (caixa->isChecked()) {
        edicao->setEnabled(true);
        botao->setEnabled(true);
        setActiveControl(edicao);
        edicao->clear();
        parceira->setChecked(false);
    } else if (!parceira->isChecked()) {
        // Reached only when both boxes are off, so there is no list to edit any more.
        edicao->setEnabled(false);
        botao->setEnabled(false);
        edicao->clear();
    }
    // Runs after every change of a box, so codes entered to be included are never carried over as
    // codes to be excluded.
    edicao->clear();
}

void TF_ResumoVendasLinhaProduto::CheckBox1Click()
{
    listaClicada(CheckBox1, CheckBox4, Edit3, SpeedButton3);
}

void TF_ResumoVendasLinhaProduto::CheckBox4Click()
{
    listaClicada(CheckBox4, CheckBox1, Edit3, SpeedButton3);
}

void TF_ResumoVendasLinhaProduto::CheckBox2Click()
{
    listaClicada(CheckBox2, CheckBox3, Edit2, SpeedButton4);
}

void TF_ResumoVendasLinhaProduto::CheckBox3Click()
{
    listaClicada(CheckBox3, CheckBox2, Edit2, SpeedButton4);
}

void TF_ResumoVendasLinhaProduto::cxRadioGroup1Click()
{
    // Another operation type starts with an empty category list. The category boxes stay as they
    // are; if one is still checked over the empty list, the next search unchecks it.
    Edit3->clear();
}

// --- search ---------------------------------------------------------------------------------

void TF_ResumoVendasLinhaProduto::B_LocalizaClick()
{
    // 1. The exit check of the focused edit runs first and may stop the search.
    TF_Consult_Form5::B_LocalizaClick();

    // 2. A list box checked over an empty list means no list.
    if ((CheckBox1->isChecked() || CheckBox4->isChecked()) && Edit3->text().isEmpty()) {
        // Unchecking runs listaClicada, so the edit and its button end up disabled too.
        CheckBox1->setChecked(false);
        CheckBox4->setChecked(false);
    }
    if ((CheckBox2->isChecked() || CheckBox3->isChecked()) && Edit2->text().isEmpty()) {
        CheckBox2->setChecked(false);
        CheckBox3->setChecked(false);
    }

    // 3.
    LimpaClausulaIn(1);
    // Both lists are emptied before being refilled, otherwise codes of an earlier search would
    // widen this one. When a check further down aborts, the keys hold just the codes accepted up
    // to that point, and the next search starts over from here.
    LimpaClausulaIn(2);
    GrupoEmpresaCabecalho.clear();
    GrupoVendaCabecalho.clear();

    // 4. Companies under key 2; a single 0 stands for every company.
    if (emBranco(dbeEmpresa->toPlainText())) {
        InsereClausulaIn(2, Value(0));
        GrupoEmpresaCabecalho = QStringLiteral("<Todas>");
    } else {
        // The count decides the form of the header text, and razaoSocial ends up with the name of
        // the last company accepted, which is used only when it is the only one.
        int aceitas = 0;
        QString razaoSocial;
        for (const QString &linha : Linhas(dbeEmpresa)) {
            if (emBranco(linha))
                continue;
            Q_ValidaEmpresa->close();
            Q_ValidaEmpresa->setParam(QStringLiteral("codigo_empresa"), linha);
            Q_ValidaEmpresa->open();
            if (Q_ValidaEmpresa->isEmpty()) {
                erp::ui::messageDlg(QStringLiteral("Empresa (%1) não cadastrada!").arg(linha),
                                    Icon::Information,
                                    {Result::Ok});
                // The focus goes to the list before the abort, so the user lands on the memo that
                // holds the rejected code.
                setActiveControl(dbeEmpresa);
                erp::abort();
            }
            const Value codigo = Q_ValidaEmpresa->fieldByName(QStringLiteral("codigo_empresa"))
                                     .value();
            // What is stored is the code read back from the company row, not the text the user
            // typed.
            InsereClausulaIn(2, Value(static_cast<qint64>(codigo.toDouble())));
            if (!GrupoEmpresaCabecalho.isEmpty())
                GrupoEmpresaCabecalho += QStringLiteral(" - ");
            GrupoEmpresaCabecalho += textoCodigo(codigo);
            razaoSocial = Q_ValidaEmpresa->fieldByName(QStringLiteral("razao_social")).asString();
            ++aceitas;
        }
        // A single company 3 gives "3 - " followed by its name; companies 3 and 5 give "3 - 5"
        // with no names.
        if (aceitas == 1)
            GrupoEmpresaCabecalho += QStringLiteral(" - ") + razaoSocial;
    }

    // 5. Sales groups under key 1.
    if (emBranco(dbeGrupoVenda->toPlainText())) {
        // GrupoVenda is a switch and not a group code: 0 leaves the sales group open, 1 makes the
        // statement use the groups stored under key 1.
        GrupoVenda = 0;
        GrupoVendaCabecalho = QStringLiteral("<Todas>");
    } else {
        GrupoVenda = 1;
        int aceitos = 0;
        QString descricao;
        for (const QString &linha : Linhas(dbeGrupoVenda)) {
            if (emBranco(linha))
                continue;
            Q_ValidaGrupoVenda->close();
            Q_ValidaGrupoVenda->setParam(QStringLiteral("id_grupo_regiao_venda"), linha);
            Q_ValidaGrupoVenda->open();
            if (Q_ValidaGrupoVenda->isEmpty()) {
                erp::ui::messageDlg(QStringLiteral("Grupo de Venda (%1) não cadastrada!").arg(linha),
                                    Icon::Error,
                                    {Result::Ok});
                setActiveControl(dbeGrupoVenda);
                erp::abort();
            }
            const Value id
                = Q_ValidaGrupoVenda->fieldByName(QStringLiteral("id_grupo_regiao_venda")).value();
            InsereClausulaIn(1, Value(static_cast<qint64>(id.toDouble())));
            if (!GrupoVendaCabecalho.isEmpty())
                GrupoVendaCabecalho += QStringLiteral(" - ");
            GrupoVendaCabecalho += textoCodigo(id);
            descricao = Q_ValidaGrupoVenda->fieldByName(QStringLiteral("descricao")).asString();
            ++aceitos;
        }
        if (aceitos == 1)
            GrupoVendaCabecalho += QStringLiteral(" - ") + descricao;
    }

    // 6.
    if (CheckBox2->isChecked() == CheckBox3->isChecked())
        CheckBox3->setChecked(false);

    // 7. Equal days are a valid period.
    if (AdrockDateTimeEdit2->date() < AdrockDateTimeEdit1->date()) {
        erp::ui::messageDlg(QStringLiteral("Período inválido! "), Icon::Error, {Result::Ok});
        erp::abort();
    }

    // 8. A fresh copy, so that markers spliced by an earlier search are back.
    Q_Consulta->close();
    // This has to come before the splices below, since a marker is gone from the text once it has
    // been replaced.
    Q_Consulta->setSql(Q_ConsultaLinha->sql());

    // 9.
    Q_Consulta->setParam(QStringLiteral("DATA_INICIAL"), Value(AdrockDateTimeEdit1->date()));
    Q_Consulta->setParam(QStringLiteral("DATA_FINAL"), Value(AdrockDateTimeEdit2->date()));
    Q_Consulta->setParam(QStringLiteral("GRUPO_VENDA"), Value(GrupoVenda));
    Q_Consulta->setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), Value(NumEdit1->Value()));
    Q_Consulta->setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(NumEdit6->Value()));
    Q_Consulta->setParam(QStringLiteral("CODIGO_REPRESENTANTE"), Value(NumEdit2->Value()));
    Q_Consulta->setParam(QStringLiteral("CODIGO_CLIENTE"), Value(NumEdit3->Value()));
    Q_Consulta->setParam(QStringLiteral("CGC_CLIENTE"), Value(cgc_cliente));
    Q_Consulta->setParam(QStringLiteral("DESCONTAR_ACORDO_COMERCIAL"),
                         Value(cbxDescontarAcordo->isChecked() ? 1 : 0));
    Q_Consulta->setParam(QStringLiteral("INCLUIR_REDE"), Value(CheckBox5->isChecked() ? 1 : 0));
    Q_Consulta->setParam(QStringLiteral("DESCONSIDERAR_DEVOLUCOES"),
                         Value(cbxDesconsiderarDevolucoes->isChecked() ? 1 : 0));

    // 10. Only integers reach the text: a list element that is not one ends the search here.
    if (CheckBox1->isChecked() || CheckBox4->isChecked()) {
        // CATEGORIA tells the statement whether a category list is in force, while the predicate
        // itself is spliced over the marker. With no list the marker may stay where it is, because
        // it is an SQL comment and has no effect. The first argument of FiltroCategoria picks
        // between keeping the listed categories and leaving them out.
        Q_Consulta->setParam(QStringLiteral("CATEGORIA"), Value(1));
        SubstituiMarcadorSQL(*Q_Consulta,
                             MarcadorFiltroCategoria,
                             FiltroCategoria(CheckBox1->isChecked(), Edit3->text()));
    } else {
        Q_Consulta->setParam(QStringLiteral("CATEGORIA"), Value(0));
    }

    // 11.
    if (CheckBox2->isChecked())
        SubstituiMarcadorSQL(*Q_Consulta, MarcadorFiltroLinha, FiltroLinha(true, Edit2->text()));
    else if (CheckBox3->isChecked())
        SubstituiMarcadorSQL(*Q_Consulta, MarcadorFiltroLinha, FiltroLinha(false, Edit2->text()));

    // 12.
    static const char *const operacoes[] = {"V", "VR", "0"};
    // Indexes 0, 1 and 2 give "V", "VR" and "0". An index outside that range, such as -1 when no
    // item is selected, gives "0", the same as the last item, so the table is never read out of
    // bounds.
    const int item = cxRadioGroup1->ItemIndex();
    Q_Consulta->setParam(QStringLiteral("OPERACAO"),
                         Value(QString::fromLatin1(item >= 0 && item < 3 ? operacoes[item] : "0")));

    // 13.
    AbreComAjustes(*Q_Consulta);
}

void TF_ResumoVendasLinhaProduto::Q_ConsultaAfterOpen()
{
    // Quantities and weights get one decimal, percentages four, and values, average price and
    // average term two. Every name in these lists must be a field of the opened statement, so
    // renaming a field there means changing it here too.
    for (const char *campo : {"QUANTIDADE", "PESO", "PESO_MEDIO", "PESO_TOTAL"})
        Q_Consulta->fieldByName(QString::fromLatin1(campo))
            .setDisplayFormat(QStringLiteral("##,###,##0.0"));
    for (const char *campo : {"PERCENTUAL_PESO", "PERCENTUAL_VALOR"})
        Q_Consulta->fieldByName(QString::fromLatin1(campo))
            .setDisplayFormat(QStringLiteral("0.0000"));
    for (const char *campo : {"VALOR", "VALORVENDA", "VALOR_TOTAL", "PRECO_MEDIO", "PRAZO_MEDIO"})
        Q_Consulta->fieldByName(QString::fromLatin1(campo))
            .setDisplayFormat(QStringLiteral("##,###,##0.00"));
}

// --- company change test --------------------------------------------------------------------

bool TF_ResumoVendasLinhaProduto::verifica_empresa_alterada()
{
    // An empty memo always counts as changed and is settled here, so the loop below has at least
    // one company to test.
    if (emBranco(dbeEmpresa->toPlainText()))
        return true;
    // Blank lines (a trailing line break among them) are no companies, as when the list is read.
    QStringList linhas = Linhas(dbeEmpresa);
    // The blanks must go before the comparison, because the number of remaining lines is checked
    // against the number of rows under key 2.
    linhas.removeIf([](const QString &linha) { return emBranco(linha); });
    Query q(&DataBase());
    // One query answers both questions for a company: a row comes back only if the company is
    // under key 2, and qtde tells how many rows that key holds in all.
    q.setSql({QStringLiteral("SELECT numero,"),
              QStringLiteral(
                  "       (SELECT count(*) FROM nuvra.clausula_in t WHERE t.chave = 2) AS qtde"),
              QStringLiteral("  FROM nuvra.clausula_in"),
              QStringLiteral(" WHERE chave = 2 AND numero = :numero")});
    bool alterada = false;
    for (const QString &linha : linhas) {
        double valor = 0;
        if (!erp::parseFloat(linha.trimmed(), valor))
            throw erp::Error(QStringLiteral("'%1' não é um valor numérico válido").arg(linha));
        q.close();
        q.setParam(QStringLiteral("numero"), Value(valor));
        q.open();
        // Testing membership alone would miss a company removed from the memo. With 1, 2 and 3
        // under key 2 and only 1 and 2 in the memo, company 1 is found but 3 differs from 2, so
        // the list counts as changed. The count is read only when a row was found.
        alterada = q.isEmpty()
                   || q.fieldByName(QStringLiteral("qtde")).asInteger() != linhas.size();
        if (alterada)
            break;
    }
    return alterada;
}

// --- drill-down, chart and print-out ----------------------------------------------------------

void TF_ResumoVendasLinhaProduto::b_detalheClick()
{
    // The detail, chart and print handlers hand over the form itself and not a copy of its
    // filters.
    AbreDetalheResumoVendas(this);
}

void TF_ResumoVendasLinhaProduto::b_graficoClick()
{
    AbreGraficoLinhaResumoVendas(this);
}

void TF_ResumoVendasLinhaProduto::b_imprimeClick()
{
    TR_ResumoVendasLinhaProduto::Do(*this).b_imprimeClick();
}
