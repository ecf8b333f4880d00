/*
 * Builds the printed order report in one of three layouts, all inside the constructor: page
 * header, a group per order with its caption block and item headings, the item line, the group's
 * totals and observations, and the page footer. Only positions, captions, masks and field names
 * are set here; values are bound by field name. CamposPedido and CamposItem list the order and
 * item fields, and together cover every name the three layouts bind. The steps depend on each
 * other: the caption block fixes where the headings go, and the column positions found while
 * laying out the items are reused for the totals.
 */
#include "orders/PedidoImpressaoRelatorio.h"

#include "report/ListingLayout.h"
#include "report/RenderSupport.h"
#include "report/Units.h"

#include <QMarginsF>

#include <algorithm>

using namespace erp::report;

namespace {

// Shared vertical step of the caption block, the item line and the footer rows; changing it moves
// all of them together.
constexpr double AlturaLinha = 15;

QFont Fonte(int pontos, bool negrito = false)
{
    QFont f(QStringLiteral("Arial"), pontos);
    f.setBold(negrito);
    return f;
}

// The label is returned by reference so that a caller can still change its alignment or colour, or
// keep its address. The defaults, 8 points and bold, are also what the caption measurement in the
// constructor assumes.
Label &Rotulo(Band &banda,
              const QString &nome,
              const QString &texto,
              double x,
              double y,
              double w,
              int pontos = 8,
              bool negrito = true)
{
    Label &l = banda.add<Label>(nome);
    l.setGeometry(x, y, w, 0);
    l.setFont(Fonte(pontos, negrito));
    l.setText(texto);
    return l;
}

DataField &Campo(Band &banda,
                 const QString &nome,
                 const QString &campo,
                 double x,
                 double y,
                 double w,
                 const QString &mascara = {},
                 int pontos = 8)
{
    DataField &d = banda.add<DataField>(nome);
    d.setGeometry(x, y, w, 0);
    d.setFont(Fonte(pontos));
    d.setFieldName(campo);
    d.setDisplayFormat(mascara);
    // A mask starting with 'd' is taken as a date and keeps the default alignment; any other mask
    // marks a number and goes right. So "#,0.00" is right-aligned and "dd/mm/yyyy" is not.
    if (!mascara.isEmpty() && !mascara.startsWith(QLatin1Char('d')))
        d.setAlignment(Qt::AlignRight);
    return d;
}

// A caption and its column, in one of the header's columns.
struct CampoCabecalho
{
    const char *rotulo;
    const char *campo;
    int coluna; // 0 left, 1 middle, 2 right
    int linha;
};

struct Coluna
{
    const char *titulo;
    const char *campo;
    // Empty for a text column, which also decides its left alignment. It must not be null, because
    // its first character is read directly.
    const char *mascara;
    double largura;
};

const QString MascaraData = QStringLiteral("dd/mm/yyyy");

} // namespace

// One list serves all three layouts, so it holds fields that a given layout does not print, such
// as DATA_FATURAMENTO, which only the distribution layout shows. A field bound in the header, the
// observations or the page footer has to be named here too.
QStringList RelatorioPedidos::CamposPedido()
{
    return {QStringLiteral("SEQUENCIAL_PEDIDO"),
            QStringLiteral("NUMERO_PEDIDO"),
            QStringLiteral("SITUACAO_PED"),
            QStringLiteral("RAZAO_SOCIAL_EMPRESA"),
            QStringLiteral("CNPJ_EMPRESA"),
            QStringLiteral("RAZAO_SOCIAL_REPRESENTANTE"),
            QStringLiteral("DATA_EMISSAO"),
            QStringLiteral("DATA_ENTREGA"),
            QStringLiteral("DATA_FATURAMENTO"),
            QStringLiteral("ORDEM_CARREGAMENTO"),
            QStringLiteral("SEQUENCIAL_ROMANEIO"),
            QStringLiteral("NOME_CLIENTE"),
            QStringLiteral("CGC_CLIENTE"),
            QStringLiteral("ENDERECO_CLIENTE"),
            QStringLiteral("CLIENTE_CIDADE"),
            QStringLiteral("CLIENTE_UF"),
            QStringLiteral("CLIENTE_CEP"),
            QStringLiteral("DESCRICAO_CATEGORIA"),
            QStringLiteral("DESCRICAO_TABELA_PRECO"),
            QStringLiteral("DESCRICAO_CONDICAO_PAGAMENTO"),
            QStringLiteral("DESCRICAO_ESPECIE_COBRANCA"),
            QStringLiteral("USUARIO_DIGITACAO"),
            QStringLiteral("observacoes_concatenadas")};
}

// Covers the columns of every layout. SEQUENCIAL_ITEM_PEDIDO and QTDE_DECIMAL are listed although
// no column prints them.
QStringList RelatorioPedidos::CamposItem()
{
    return {QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"),
            QStringLiteral("ITEM_NUMERO"),
            QStringLiteral("CODIGO_PRODUTO"),
            QStringLiteral("NOME"),
            QStringLiteral("COD_NOME_PRODUTO"),
            QStringLiteral("QUANTIDADE"),
            QStringLiteral("PESO_LIQUIDO"),
            QStringLiteral("PESO_BRUTO"),
            QStringLiteral("TIPO_UNIDADE"),
            QStringLiteral("VALOR_UNITARIO"),
            QStringLiteral("VALOR_TOTAL"),
            QStringLiteral("ALIQ_ICMS"),
            QStringLiteral("ALIQ_IPI"),
            QStringLiteral("VALOR_IPI"),
            QStringLiteral("TOTAL_ITEM"),
            QStringLiteral("QTDE_DECIMAL"),
            QStringLiteral("PROBLEMA_CADASTRAL")};
}

// Members such as ppImage1, Grupo, dbValorUnitario and lbDivergencia keep the addresses of objects
// added to the report, so they are of use only while those objects exist.
RelatorioPedidos::RelatorioPedidos(Modelo modelo)
    : m_modelo(modelo)
{
    const bool b = modelo == Modelo::ModeloB;
    // True for ModeloB as well as Venda; b then picks out what ModeloB alone does differently.
    const bool venda = modelo != Modelo::Distribuicao;
    Relatorio.page().setMargins(QMarginsF(mm(6.35), mm(6.35), mm(6.35), mm(6.35)));
    // Taken after the margins are set, because every right-hand edge and proportional column below
    // derives from it.
    const double largura = Relatorio.page().bandWidth();

    Band &topo = Relatorio.pageHeader();
    ppImage1 = &topo.add<Image>(QStringLiteral("ppImage1"));
    ppImage1->setGeometry(0, 0, 145, 47);
    ppImage1->setKeepAspect(true);
    // The title spans the whole band and is centred on the page, not on the space left beside the
    // image.
    Label &titulo = Rotulo(topo,
                           QStringLiteral("lbTitulo"),
                           QStringLiteral("Pedidos de Venda"),
                           0,
                           12,
                           largura,
                           14);
    titulo.setAlignment(Qt::AlignHCenter);
    topo.setHeight(52);

    // The order's header.
    Grupo = &Relatorio.addGroup(QStringLiteral("SEQUENCIAL_PEDIDO"));
    Grupo->setKeepTogether(true);
    Band &cabecalho = Grupo->header();
    std::vector<CampoCabecalho> campos;
    if (venda) {
        campos = {{"Número Pedido:", "NUMERO_PEDIDO", 0, 0},
                  {"Situação:", "SITUACAO_PED", 1, 0},
                  {"Empresa:", "RAZAO_SOCIAL_EMPRESA", 0, 1},
                  {"CNPJ:", "CNPJ_EMPRESA", 2, 1},
                  {"Agente:", "RAZAO_SOCIAL_REPRESENTANTE", 0, 2},
                  {b ? "Emissão:" : "Data Emissão:", "DATA_EMISSAO", 0, 3},
                  {"Data Entrega:", "DATA_ENTREGA", 1, 3},
                  {b ? "Ordem Entrega:" : "Ordem de Entrega:", "ORDEM_CARREGAMENTO", 2, 3},
                  {"Romaneio:", "SEQUENCIAL_ROMANEIO", 2, 2},
                  {"Cliente:", "NOME_CLIENTE", 0, 4},
                  {"CNPJ:", "CGC_CLIENTE", 2, 4},
                  {"Endereço:", "ENDERECO_CLIENTE", 0, 5},
                  {"Cidade:", "CLIENTE_CIDADE", 0, 6},
                  {"UF:", "CLIENTE_UF", 1, 6},
                  {"CEP:", "CLIENTE_CEP", 2, 6},
                  {"Categoria:", "DESCRICAO_CATEGORIA", 0, 7},
                  {b ? "Tabela de Preço:" : "Tabela Preço:", "DESCRICAO_TABELA_PRECO", 1, 7},
                  {"Condição Pgto:", "DESCRICAO_CONDICAO_PAGAMENTO", 0, 8},
                  {"Espécie Pgto:", "DESCRICAO_ESPECIE_COBRANCA", 1, 8}};
    } else {
        // Four lines instead of nine, so the item headings move up accordingly.
        campos = {{"Número Pedido:", "NUMERO_PEDIDO", 0, 0},
                  {"Cliente:", "NOME_CLIENTE", 0, 1},
                  {"Cidade:", "CLIENTE_CIDADE", 0, 2},
                  {"UF:", "CLIENTE_UF", 1, 2},
                  {"CEP:", "CLIENTE_CEP", 2, 2},
                  {"Data Emissão:", "DATA_EMISSAO", 0, 3},
                  {"Data Entrega:", "DATA_ENTREGA", 1, 3},
                  {"Data Embarque:", "DATA_FATURAMENTO", 2, 3}};
    }
    int linhas = 0;
    const double colunaX[] = {0, largura * 0.42, largura * 0.72};
    // Each column's captions take the room of its widest one, so no caption runs into its
    // field; a field runs up to the next caption of its line, or to the band's edge.
    double rotuloX[3] = {0, 0, 0};
    // Measured in the same 8-point bold font that Rotulo uses by default; a different font there
    // would make these widths wrong. The extra 4 leaves some air after the longest caption.
    for (const CampoCabecalho &c : campos)
        rotuloX[c.coluna] = std::max(rotuloX[c.coluna],
                                     textWidth(Fonte(8, true), QString::fromUtf8(c.rotulo)) + 4);
    for (size_t i = 0; i < campos.size(); ++i) {
        const CampoCabecalho &c = campos[i];
        const QString n = QString::number(i);
        const double x = colunaX[c.coluna];
        double fim = largura;
        for (const CampoCabecalho &outro : campos)
            if (outro.linha == c.linha && outro.coluna > c.coluna)
                fim = std::min(fim, colunaX[outro.coluna] - 4);
        const double y = 4 + c.linha * AlturaLinha;
        const double w = rotuloX[c.coluna];
        Rotulo(cabecalho, QStringLiteral("lbCabecalho") + n, QString::fromUtf8(c.rotulo), x, y, w);
        const QString campo = QString::fromLatin1(c.campo);
        // The date mask is chosen by the field name's prefix, so a date field named otherwise
        // would print without it.
        const bool data = campo.startsWith(QLatin1String("DATA_"));
        // The order number's field has a fixed name that does not depend on its place in the list;
        // the others are named by index.
        DataField &d = Campo(cabecalho,
                             campo == QLatin1String("NUMERO_PEDIDO")
                                 ? QStringLiteral("ppDBText1")
                                 : QStringLiteral("dbCabecalho") + n,
                             campo,
                             x + w + 2,
                             y,
                             fim - x - w - 2,
                             data ? MascaraData : QString());
        d.setAlignment(Qt::AlignLeft);
        // Ends as the highest line used plus one, whatever the order of the entries: 9 for the
        // sales layouts and 4 for distribution.
        linhas = std::max(linhas, c.linha + 1);
    }

    // The items' headings under the header, the items, their totals and the observations.
    std::vector<Coluna> colunas;
    // Widths are fixed and nothing scales them to the page, so the columns of a layout plus the
    // gaps between them must fit within largura.
    if (modelo == Modelo::Venda) {
        colunas = {{"Produto", "CODIGO_PRODUTO", "", 50},
                   {"Descrição", "NOME", "", 230},
                   {"Quantidade", "QUANTIDADE", "#,0.000;(#,0.000)", 70},
                   {"Peso", "PESO_LIQUIDO", "#,0.000;(#,0.000)", 70},
                   {"Un.", "TIPO_UNIDADE", "", 35},
                   {"Val.Unitário", "VALOR_UNITARIO", "#,0.00", 75},
                   {"Valor Total", "VALOR_TOTAL", "#,0.00;(#,0.00)", 80},
                   {"Div", "PROBLEMA_CADASTRAL", "", 25}};
    } else if (modelo == Modelo::Distribuicao) {
        colunas = {{"Produto", "CODIGO_PRODUTO", "", 60},
                   {"Descrição", "NOME", "", 360},
                   {"Qtde. Solicitada", "QUANTIDADE", "#,0.000;(#,0.000)", 100},
                   {"Unid.", "TIPO_UNIDADE", "", 50}};
    } else {
        // The densest layout: its 13 columns take 670 before any gap, so widening one usually
        // means narrowing another. The unit column has a blank heading because it reads as part of
        // the quantity beside it.
        colunas = {{"Item", "ITEM_NUMERO", "00", 22},
                   {"Produto", "COD_NOME_PRODUTO", "", 150},
                   {"Quantidade", "QUANTIDADE", "#,0.00;(#,0.00)", 52},
                   {"", "TIPO_UNIDADE", "", 26},
                   {"Valor Un.", "VALOR_UNITARIO", "#,0.00", 50},
                   {"Total Produto", "VALOR_TOTAL", "#,0.00;(#,0.00)", 60},
                   {"ICMS (%)", "ALIQ_ICMS", "#,0.00;(#,0.00)", 38},
                   {"IPI (%)", "ALIQ_IPI", "#,0.00;(#,0.00)", 34},
                   {"Valor IPI", "VALOR_IPI", "#,0.00;(#,0.00)", 48},
                   {"Total Item", "TOTAL_ITEM", "#,0.00;(#,0.00)", 58},
                   {"Peso Bruto", "PESO_BRUTO", "#,0.000;(#,0.000)", 56},
                   {"Peso Líquido", "PESO_LIQUIDO", "#,0.000;(#,0.000)", 56},
                   {"Div", "PROBLEMA_CADASTRAL", "", 20}};
    }
    // Nine caption lines put the headings at 6 + 9 * 15 = 141; the four of the distribution layout
    // put them at 66.
    const double topoTitulos = 6 + linhas * AlturaLinha;
    Band &itens = Relatorio.detail();
    itens.setHeight(AlturaLinha);
    Band &rodape = Grupo->footer();
    double x = 0;
    std::vector<double> esquerdas;
    // Follows the same rule as Campo, so a heading lines up with the values under it. Any mask
    // counts as numeric here, including the "00" of the item number; a date column would need its
    // own case.
    const auto alinhamentoDe = [](const Coluna &coluna) -> Qt::Alignment {
        return *coluna.mascara == 0 ? Qt::AlignLeft : Qt::AlignRight;
    };
    for (size_t i = 0; i < colunas.size(); ++i) {
        const Coluna &c = colunas[i];
        const QString n = QString::number(i);
        const QString mascara = QString::fromUtf8(c.mascara);
        Label &t = Rotulo(cabecalho,
                          QStringLiteral("lbColuna") + n,
                          QString::fromUtf8(c.titulo),
                          x,
                          topoTitulos,
                          c.largura,
                          7);
        t.setAlignment(alinhamentoDe(c));
        DataField &d = Campo(itens,
                             QStringLiteral("dbItem") + n,
                             QString::fromLatin1(c.campo),
                             x,
                             1,
                             c.largura,
                             mascara,
                             7);
        // The distribution layout has no unit price, so the constructor does not assign this
        // pointer there.
        if (d.fieldName() == QLatin1String("VALOR_UNITARIO"))
            dbValorUnitario = &d;
        // Kept so that each total can be placed exactly under its column.
        esquerdas.push_back(x);
        // The gap depends on how this column and the next are aligned; the last column has no
        // neighbour and passes an empty alignment.
        x += c.largura
             + columnGap(alinhamentoDe(c),
                         i + 1 < colunas.size() ? alinhamentoDe(colunas[i + 1]) : Qt::Alignment());
    }
    cabecalho.add<Shape>(QStringLiteral("ShapeColunas"), Shape::Kind::HorizontalLine)
        .setGeometry(0, topoTitulos + AlturaLinha, largura, 1);
    // Leaves room for the heading row and the line under it: 141 + 15 + 3 = 159 in the sales
    // layouts.
    cabecalho.setHeight(topoTitulos + AlturaLinha + 3);

    rodape.add<Shape>(QStringLiteral("ShapeTotal"), Shape::Kind::HorizontalLine)
        .setGeometry(0, 1, largura, 1);
    // Negative means no total has been placed yet; 0 would be a valid left edge.
    double totalX = -1;
    for (size_t i = 0; i < colunas.size(); ++i) {
        const QString campo = QString::fromLatin1(colunas[i].campo);
        // Distribution totals only the quantity. Venda adds net weight and product value, and
        // ModeloB further adds item total, IPI value and gross weight.
        const bool soma = campo == QLatin1String("QUANTIDADE")
                          || (venda
                              && (campo == QLatin1String("PESO_LIQUIDO")
                                  || campo == QLatin1String("VALOR_TOTAL")))
                          || (b
                              && (campo == QLatin1String("TOTAL_ITEM")
                                  || campo == QLatin1String("VALOR_IPI")
                                  || campo == QLatin1String("PESO_BRUTO")));
        // ModeloB prints no quantity total, although the test above accepts that field for every
        // layout.
        if (b && campo == QLatin1String("QUANTIDADE"))
            continue;
        if (!soma)
            continue;
        // Columns are visited from left to right, so this keeps the leftmost total: the quantity
        // in two layouts, VALOR_TOTAL in ModeloB.
        if (totalX < 0)
            totalX = esquerdas[i];
        // Takes the column's left edge, width and mask, so the sum lines up with the values and is
        // formatted like them.
        auto &total = rodape.add<CalcField>(QStringLiteral("dbTotal") + campo, CalcField::Kind::Sum);
        total.setGeometry(esquerdas[i], 4, colunas[i].largura, 0);
        total.setFieldName(campo);
        total.setDisplayFormat(QString::fromUtf8(colunas[i].mascara));
        total.setAlignment(Qt::AlignRight);
        total.setFont(Fonte(7, true));
    }
    // 60 wide and starting 62 to the left, the caption ends 2 short of the first total. The lower
    // bound of 0 keeps it inside the band if that total stands near the left edge.
    Rotulo(rodape,
           QStringLiteral("lbTotal"),
           QStringLiteral("TOTAL"),
           std::max(0.0, totalX - 62),
           4,
           60,
           7)
        .setAlignment(Qt::AlignRight);
    const double topoObs = 4 + AlturaLinha + 4;
    Rotulo(rodape,
           QStringLiteral("lbObservacoes"),
           venda ? QStringLiteral("Observações") : QStringLiteral("Observações:"),
           0,
           topoObs,
           90);
    // Starts at 92, clear of the 90-wide caption, and takes the rest of the band.
    Memo &obs = rodape.add<Memo>(QStringLiteral("mmObservacoes"));
    obs.setGeometry(92, topoObs, largura - 92, AlturaLinha);
    obs.setFont(Fonte(8));
    obs.setFieldName(QStringLiteral("observacoes_concatenadas"));
    // 23 + 15 + 4 = 42, the first free position under the observations at their unstretched
    // height.
    double alturaRodape = topoObs + AlturaLinha + 4;
    // Distribution prints no PROBLEMA_CADASTRAL column, so it needs no warning; lbDivergencia is
    // not assigned there.
    if (venda) {
        // Below the observations, which stretch the band: the label rides on the band's bottom.
        lbDivergencia = &Rotulo(rodape,
                                QStringLiteral("lbDivergencia"),
                                QStringLiteral("* Divergência: Favor Verificar ! Produto com "
                                               "problemas cadastrais (Ex: Grupo de ICMS)"),
                                0,
                                alturaRodape,
                                largura,
                                8);
        lbDivergencia->setColor(Qt::red);
        alturaRodape += AlturaLinha + 4;
    }
    // The final height is 42 + 19 + 8 = 69 with the warning line and 50 without it.
    rodape.setHeight(alturaRodape + 8);

    Band &pe = Relatorio.pageFooter();
    pe.setHeight(20);
    pe.add<Shape>(QStringLiteral("ShapeRodape"), Shape::Kind::HorizontalLine)
        .setGeometry(0, 1, largura, 1);
    Rotulo(pe, QStringLiteral("lbSistema"), QStringLiteral("BRIVANTA Software"), 0, 4, 200, 8, false);
    if (b) {
        Rotulo(pe, QStringLiteral("lbUsuario"), QStringLiteral("Usuário: "), 210, 4, 50, 8, false);
        // Reaches 412 from the left, while the issue time is placed from the right at largura -
        // 260, so the two stay apart only in a band at least 672 wide.
        Campo(pe, QStringLiteral("dbUsuario"), QStringLiteral("USUARIO_DIGITACAO"), 262, 4, 150);
    }
    auto &emissao = pe.add<SystemField>(QStringLiteral("sdEmissao"), SystemField::Kind::DateTime);
    emissao.setGeometry(largura - 260, 4, 130, 0);
    emissao.setFont(Fonte(8));
    // In this mask mm is the month, so minutes are written nn.
    emissao.setFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    auto &pagina = pe.add<SystemField>(QStringLiteral("sdPagina"), SystemField::Kind::PageOfCount);
    // Ends at the band's right edge; the issue time ends at largura - 130, leaving 10 between
    // them.
    pagina.setGeometry(largura - 120, 4, 120, 0);
    pagina.setFont(Fonte(8));
    pagina.setFormat(QStringLiteral("Página %1 de %2"));
    pagina.setAlignment(Qt::AlignRight);
}
