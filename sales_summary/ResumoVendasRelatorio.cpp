/*
 * Lays out the printed page of the sales summary and runs it in the preview. The constructor
 * builds the bands and remembers where each column starts; Marca adds check marks to the header,
 * and Total and TotaisResumo add figures to the summary band, so they work on a page already laid
 * out. Filter texts and marks are set on the finished page, and VisualizaRelatorio then shows it
 * over a query's records. The report owns the elements, so the pointers and references handed out
 * last only as long as it does.
 */
#include "ResumoVendasRelatorio.h"

#include "forms/U_Preview.h"
#include "frame/Rotinas.h"
#include "report/ListingLayout.h"
#include "report/QueryRowSource.h"
#include "report/Units.h"

#include <algorithm>

using namespace erp::report;

namespace {

constexpr double TopoFiltros = 58;
constexpr double AlturaLinha = 16;
constexpr double LarguraFiltro = 410;
constexpr double AlturaCabecalhoColunas = 18;

QFont Fonte(int pontos, bool negrito = false)
{
    QFont f(QStringLiteral("Arial"), pontos);
    f.setBold(negrito);
    return f;
}

// Gives a new element of type T its position, a height of 0 and a regular Arial font, and returns
// it so that the caller can go on with what differs, such as the field name, the alignment or a
// bold font.
template<class T>
T &Texto(Band &banda, const QString &nome, double esquerda, double topo, double largura, int pontos)
{
    T &t = banda.add<T>(nome);
    t.setGeometry(esquerda, topo, largura, 0);
    t.setFont(Fonte(pontos));
    return t;
}

Label &Rotulo(Band &banda,
              const QString &nome,
              const QString &texto,
              double esquerda,
              double topo,
              double largura)
{
    Label &l = Texto<Label>(banda, nome, esquerda, topo, largura, 9);
    l.setText(texto);
    return l;
}

} // namespace

void MarcaRelatorio::Mostra(bool visivel, bool marcado)
{
    marca->setVisible(visivel);
    texto->setVisible(visivel);
    // Hiding also unticks: Mostra(false, true) leaves the mark empty.
    marca->setChecked(visivel && marcado);
}

void VisualizaRelatorio(QObject *dono, Report &relatorio, erp::db::Query &dados)
{
    struct Libera
    {
        ~Libera()
        {
            delete F_Preview;
            F_Preview = nullptr;
        }
    };
    F_Preview = erp::ui::create<TF_Preview>(dono);
    // The guard starts once the window exists; from here on a normal return and an exception both
    // reset the global, so F_Preview is never left pointing at a deleted window.
    Libera libera;
    // The row source is a local: it is destroyed on return, just before the guard deletes the
    // window.
    QueryRowSource registros(dados);
    F_Preview->Execute(relatorio, &registros);
}

void MarcasOperacao::Cria(RelatorioResumoVendas &relatorio, int linha)
{
    // The filter lines are 410 units wide, so a mark starting at 430 stands 20 units clear of
    // them.
    SomenteVendas = relatorio.Marca(QStringLiteral("SomenteVendas"),
                                    QStringLiteral("Somente Vendas"),
                                    linha,
                                    430);
    VendasTransferencias = relatorio.Marca(QStringLiteral("VendasTransferencias"),
                                           QStringLiteral("Vendas e Transferências"),
                                           linha,
                                           560);
}

void MarcasOperacao::Mostra(bool consideraCategorias, int operacao)
{
    SomenteVendas.Mostra(!consideraCategorias, operacao == 0);
    VendasTransferencias.Mostra(!consideraCategorias, operacao == 1);
}

// `m_filtros` keeps the names of the filter lines from top to bottom. Filtros matches its texts to
// them by position and finds each label by its name, so the order here is the order of the texts.
RelatorioResumoVendas::RelatorioResumoVendas(const QString &titulo,
                                             bool logotipo,
                                             const QString &ultimoFiltro,
                                             const std::vector<ColunaRelatorio> &colunas,
                                             Rodape rodape)
    : m_colunas(colunas)
    , m_filtros({QStringLiteral("lbEmpresa"),
                 QStringLiteral("lbGrupoVenda"),
                 QStringLiteral("lbRegiaoVenda"),
                 QStringLiteral("lbEquipeVenda"),
                 QStringLiteral("lbAgente"),
                 QStringLiteral("lbCliente"),
                 QStringLiteral("lbCategoria"),
                 ultimoFiltro})
{
    // The margins are set before the width is read, since the title, the period, the horizontal
    // rules and the right-hand part of the footer are all placed from `largura`.
    RB_Relatorio.page().setMargins(QMarginsF(mm(6.35), mm(6.35), mm(6.35), mm(6.35)));
    const double largura = RB_Relatorio.page().bandWidth();

    Band &cabecalho = RB_Relatorio.pageHeader();
    if (logotipo) {
        ppImage1 = &cabecalho.add<Image>(QStringLiteral("ppImage1"));
        // The logo ends at 47, above the first filter line at 58.
        ppImage1->setGeometry(0, 0, 145, 47);
        ppImage1->setKeepAspect(true);
    }
    Label &rotuloTitulo = Texto<Label>(cabecalho, QStringLiteral("lbTitulo"), 0, 0, largura, 14);
    rotuloTitulo.setFont(Fonte(14, true));
    rotuloTitulo.setText(titulo);
    rotuloTitulo.setAlignment(Qt::AlignRight);
    // "Periodo de <first day> Até <last day>", right-aligned under the title
    const double periodo = largura - 250;
    Rotulo(cabecalho, QStringLiteral("lbPeriodo"), QStringLiteral("Periodo de "), periodo, 28, 70)
        .setAlignment(Qt::AlignRight);
    Texto<DataField>(cabecalho, QStringLiteral("dbDataInicial"), periodo + 72, 28, 75, 9)
        .setFieldName(QStringLiteral("DATA_INICIAL"));
    Rotulo(cabecalho, QStringLiteral("lbAte"), QStringLiteral("Até"), periodo + 150, 28, 25);
    Texto<DataField>(cabecalho, QStringLiteral("dbDataFinal"), periodo + 175, 28, 75, 9)
        .setFieldName(QStringLiteral("DATA_FINAL"));
    // The labels start empty, 16 units apart: the first at 58, the eighth at 58 + 7 * 16 = 170.
    for (int i = 0; i < m_filtros.size(); ++i)
        Rotulo(cabecalho, m_filtros[i], {}, 0, TopoFiltros + i * AlturaLinha, LarguraFiltro);
    // With eight lines this is 58 + 8 * 16 + 4 = 190; Marca may raise it later.
    cabecalho.setHeight(TopoFiltros + m_filtros.size() * AlturaLinha + 4);

    Band &titulos = RB_Relatorio.columnHeader();
    Band &detalhe = RB_Relatorio.detail();
    titulos.setHeight(AlturaCabecalhoColunas);
    detalhe.setHeight(14);
    // An alignment given with the column wins; without one, an empty mask means left and any other
    // mask means right. The first character of the mask is read, so `mascara` must point to a
    // text, if only an empty one.
    const auto alinhamentoDe = [](const ColunaRelatorio &c) -> Qt::Alignment {
        return c.alinhamento ? c.alinhamento : *c.mascara == 0 ? Qt::AlignLeft : Qt::AlignRight;
    };
    double esquerda = 0;
    for (size_t i = 0; i < colunas.size(); ++i) {
        const ColunaRelatorio &c = colunas[i];
        const QString n = QString::number(i);
        const Qt::Alignment alinhamento = alinhamentoDe(c);
        Label &t = Texto<Label>(titulos, QStringLiteral("Titulo") + n, esquerda, 2, c.largura, 7);
        t.setFont(Fonte(7, true));
        t.setText(QString::fromUtf8(c.titulo));
        t.setAlignment(Qt::AlignHCenter);
        DataField &d
            = Texto<DataField>(detalhe, QStringLiteral("Campo") + n, esquerda, 1, c.largura, 8);
        d.setFieldName(QString::fromLatin1(c.campo));
        d.setDisplayFormat(QString::fromUtf8(c.mascara));
        d.setAlignment(alinhamento);
        // Stored before `esquerda` moves on, so that index i of `m_esquerdas` is the left edge of
        // column i, which Total uses to put a figure under its column.
        m_esquerdas.push_back(esquerda);
        // The gap depends on how this column and its right-hand neighbour are aligned; the last
        // column has no neighbour and passes an empty alignment.
        esquerda += c.largura
                    + erp::report::columnGap(alinhamento,
                                             i + 1 < colunas.size() ? alinhamentoDe(colunas[i + 1])
                                                                    : Qt::Alignment());
    }
    Shape &linha = titulos.add<Shape>(QStringLiteral("ShapeCabecalho"), Shape::Kind::HorizontalLine);
    // The rule takes the last unit of the 18-unit band, at 17, right above the first detail line.
    linha.setGeometry(0, AlturaCabecalhoColunas - 1, largura, 1);

    Band &resumo = RB_Relatorio.summary();
    resumo.setHeight(20);
    resumo.add<Shape>(QStringLiteral("ShapeTotal"), Shape::Kind::HorizontalLine)
        .setGeometry(0, 1, largura, 1);

    Band &rodapeBanda = RB_Relatorio.pageFooter();
    rodapeBanda.setHeight(20);
    rodapeBanda.add<Shape>(QStringLiteral("ShapeRodape"), Shape::Kind::HorizontalLine)
        .setGeometry(0, 1, largura, 1);
    // This one choice sets the system's name, whether the user is printed, the date format and the
    // page caption. The Usuario footer reads the field USUARIO, so the result must carry it.
    const bool usuario = rodape == Rodape::Usuario;
    Rotulo(rodapeBanda,
           QStringLiteral("lbSistema"),
           usuario ? QStringLiteral("BRIVANTA Software")
                   : QStringLiteral("Nuvra - Sistemas Corporativos - RB"),
           0,
           4,
           230);
    if (usuario) {
        Rotulo(rodapeBanda, QStringLiteral("lbUsuario"), QStringLiteral("Usuário:"), 240, 4, 50);
        Texto<DataField>(rodapeBanda, QStringLiteral("dbUsuario"), 292, 4, 150, 9)
            .setFieldName(QStringLiteral("USUARIO"));
    }
    Rotulo(rodapeBanda,
           QStringLiteral("lbEmissao"),
           QStringLiteral("Emissão:"),
           largura - 270,
           4,
           50);
    // The right-hand part is measured back from the edge: the issue date runs from 218 to 108
    // units before it, the page number over the last 48.
    auto &emissao
        = Texto<SystemField>(rodapeBanda, QStringLiteral("sdEmissao"), largura - 218, 4, 110, 9);
    emissao.setKind(SystemField::Kind::DateTime);
    emissao.setFormat(usuario ? QStringLiteral("dd/mm/yyyy hh:nn") : QStringLiteral("dd/mm/yyyy"));
    Rotulo(rodapeBanda,
           QStringLiteral("lbPagina"),
           usuario ? QStringLiteral("Página:") : QStringLiteral("Pag.:"),
           largura - 100,
           4,
           50);
    auto &pagina
        = Texto<SystemField>(rodapeBanda, QStringLiteral("sdPagina"), largura - 48, 4, 48, 9);
    pagina.setKind(SystemField::Kind::PageNumber);
    pagina.setAlignment(Qt::AlignRight);
}

// The name must be one the header has: the assertion checks it in debug builds only, and the
// pointer is dereferenced in either case.
Label &RelatorioResumoVendas::Filtro(const QString &nome) const
{
    Label *l = RB_Relatorio.find<Label>(nome);
    Q_ASSERT(l);
    return *l;
}

// Stops at the shorter of the two lists: surplus texts are ignored, and lines without a text keep
// what the last print gave them. Pass an empty string to blank a line.
void RelatorioResumoVendas::Filtros(const QStringList &textos)
{
    for (int i = 0; i < m_filtros.size() && i < textos.size(); ++i)
        Filtro(m_filtros[i]).setText(textos[i]);
}

MarcaRelatorio RelatorioResumoVendas::Marca(const QString &nome,
                                            const QString &texto,
                                            int linha,
                                            double esquerda)
{
    Band &cabecalho = RB_Relatorio.pageHeader();
    const double topo = TopoFiltros + linha * AlturaLinha;
    MarcaRelatorio m;
    m.marca = &cabecalho.add<CheckMark>(QStringLiteral("ck") + nome);
    m.marca->setGeometry(esquerda, topo + 2, 10, 10);
    m.texto = &Rotulo(cabecalho, QStringLiteral("lb") + nome, texto, esquerda + 14, topo, 180);
    cabecalho.setHeight(std::max(cabecalho.height(), topo + AlturaLinha + 4));
    return m;
}

void RelatorioResumoVendas::Total(const QString &rotulo,
                                  const QString &nome,
                                  int coluna,
                                  const QString &campoTotal)
{
    Band &resumo = RB_Relatorio.summary();
    // at() throws std::out_of_range for a column that does not exist; a negative index becomes a
    // huge one in the cast and ends the same way.
    const ColunaRelatorio &c = m_colunas.at(static_cast<size_t>(coluna));
    const double esquerda = m_esquerdas.at(static_cast<size_t>(coluna));
    if (!rotulo.isEmpty()) {
        // The caption is 80 units wide and ends 2 units before the column, so the column should
        // start at 82 or further right for the caption to stay on the page.
        Label &l = Texto<Label>(resumo, QStringLiteral("lb") + nome, esquerda - 82, 5, 80, 8);
        l.setFont(Fonte(8, true));
        l.setText(rotulo);
        l.setAlignment(Qt::AlignRight);
    }
    // Both kinds of value are text elements, so position, font and alignment are set once below;
    // only the source of the figure differs.
    TextElement *valor = nullptr;
    if (campoTotal.isEmpty()) {
        auto &soma = resumo.add<CalcField>(QStringLiteral("db") + nome, CalcField::Kind::Sum);
        soma.setFieldName(QString::fromLatin1(c.campo));
        soma.setDisplayFormat(QString::fromUtf8(c.mascara));
        valor = &soma;
    } else {
        // A total the result carries is shown as it stands. Adding it up over the records would
        // count it once per record.
        auto &campo = resumo.add<DataField>(QStringLiteral("db") + nome);
        campo.setFieldName(campoTotal);
        campo.setDisplayFormat(QString::fromUtf8(c.mascara));
        valor = &campo;
    }
    valor->setGeometry(esquerda, 5, c.largura, 0);
    valor->setFont(Fonte(8, true));
    valor->setAlignment(Qt::AlignRight);
}

void RelatorioResumoVendas::TotaisResumo(int colunaPeso, int colunaValor)
{
    Total(QStringLiteral("KG TOTAL"),
          QStringLiteral("PesoTotal"),
          colunaPeso,
          QStringLiteral("PESO_TOTAL"));
    Total(QStringLiteral("R$ TOTAL"),
          QStringLiteral("ValorTotal"),
          colunaValor,
          QStringLiteral("VALOR_TOTAL"));
    // Without a caption, as "R$ TOTAL" already stands to the left of the two values. The column
    // after `colunaValor` must exist, or Total throws.
    Total({},
          QStringLiteral("ValorTotalVenda"),
          colunaValor + 1,
          QStringLiteral("VALOR_TOTAL_VENDA"));
}

// The flag belongs to the caller and goes with one image. A missing or hidden image returns before
// the flag is set, so a later call with the image visible still loads it.
void RelatorioResumoVendas::CarregaLogotipo(Image *imagem, bool &carregado)
{
    if (!imagem || !imagem->isVisible() || carregado)
        return;
    // Set before the attempt, so a failed load is not tried again on each print.
    carregado = true;
    try {
        imagem->setImage(LogotipoEmpresa());
    } catch (...) {
        // the print-out goes out without the logo
    }
}
