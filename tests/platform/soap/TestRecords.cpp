#include "TestRecords.h"

namespace erp::soap::test {

std::vector<std::string> &destructionLog()
{
    static std::vector<std::string> log;
    return log;
}

constexpr unsigned kOptNil = IS_OPTN | IS_NLBL;

const RecordInfo &Observado::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<Observado>(
        "Observado", {field<&Observado::FNome, &Observado::FNome_Specified>("Nome", kOptNil)});
    return info;
}

const RecordInfo &Tudo::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<Tudo>(
        "Tudo",
        {
            field<&Tudo::FAny, &Tudo::FAny_Specified>("Any", kOptNil),
            field<&Tudo::FAtivo, &Tudo::FAtivo_Specified>("Ativo", IS_OPTN),
            field<&Tudo::FByte, &Tudo::FByte_Specified>("Byte", IS_OPTN),
            field<&Tudo::FData, &Tudo::FData_Specified>("Data", IS_OPTN),
            field<&Tudo::FEnums, &Tudo::FEnums_Specified>("Enums", kOptNil),
            field<&Tudo::FFilho, &Tudo::FFilho_Specified>("Filho", kOptNil),
            field<&Tudo::FFilhos, &Tudo::FFilhos_Specified>("Filhos", kOptNil),
            field<&Tudo::FInteiro, &Tudo::FInteiro_Specified>("Inteiro", IS_OPTN),
            field<&Tudo::FInteiros, &Tudo::FInteiros_Specified>("Inteiros", kOptNil),
            field<&Tudo::FLongo, &Tudo::FLongo_Specified>("Longo", IS_OPTN),
            field<&Tudo::FReal, &Tudo::FReal_Specified>("Real", IS_OPTN),
            field<&Tudo::FShort, &Tudo::FShort_Specified>("Short", IS_OPTN),
            field<&Tudo::FTexto, &Tudo::FTexto_Specified>("Texto", kOptNil),
            field<&Tudo::FTextos, &Tudo::FTextos_Specified>("Textos", kOptNil),
            field<&Tudo::FTipo, &Tudo::FTipo_Specified>("Tipo", kOptNil),
            field<&Tudo::FValor, &Tudo::FValor_Specified>("Valor", IS_OPTN),
        });
    return info;
}

const RecordInfo &Simples::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<Simples>("Simples",
                                                           {
                                                               field<&Simples::Fchave>("chave"),
                                                               field<&Simples::Fnumero>("numero"),
                                                               field<&Simples::Ftipo>("tipo"),
                                                               field<&Simples::Fdata>("data",
                                                                                      IS_NLBL),
                                                           });
    return info;
}

const RecordInfo &No::staticRecordInfo()
{
    static const RecordInfo info
        = makeRecordInfo<No>("No",
                             {
                                 field<&No::FFilho, &No::FFilho_Specified>("Filho", kOptNil),
                                 field<&No::FNivel, &No::FNivel_Specified>("Nivel", IS_OPTN),
                             });
    return info;
}

const RecordInfo &Dono::staticRecordInfo()
{
    static const RecordInfo info
        = makeRecordInfo<Dono>("Dono",
                               {
                                   field<&Dono::FA, &Dono::FA_Specified>("A", kOptNil),
                                   field<&Dono::FB, &Dono::FB_Specified>("B", kOptNil),
                                   field<&Dono::FItens, &Dono::FItens_Specified>("Itens", kOptNil),
                               });
    return info;
}

const RecordInfo &Campo::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<Campo>(
        "Campo",
        {
            field<&Campo::Fkey, &Campo::Fkey_Specified>("key", IS_OPTN | IS_UNQL),
            field<&Campo::Fvalue, &Campo::Fvalue_Specified>("value", IS_OPTN | IS_UNQL),
        });
    return info;
}

const RecordInfo &Lista::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<Lista>(
        "Lista",
        {
            field<&Lista::Fcontext, &Lista::Fcontext_Specified>("context", IS_OPTN | IS_UNQL),
            field<&Lista::Ffields, &Lista::Ffields_Specified>("fields",
                                                              IS_OPTN | IS_UNBD | IS_NLBL | IS_UNQL),
        });
    return info;
}

const RecordInfo &a::Pedido::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<a::Pedido>(
        "Pedido", {field<&a::Pedido::FNumero, &a::Pedido::FNumero_Specified>("Numero", kOptNil)});
    return info;
}

const RecordInfo &b::Pedido::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<b::Pedido>(
        "Pedido", {field<&b::Pedido::FCodigo, &b::Pedido::FCodigo_Specified>("Codigo", IS_OPTN)});
    return info;
}

const RecordInfo &NotaRpc::staticRecordInfo()
{
    static const RecordInfo info = makeRecordInfo<NotaRpc>("NotaRpc",
                                                           {field<&NotaRpc::Fchave>("chave"),
                                                            field<&NotaRpc::Fnumero>("numero")});
    return info;
}

void registerTestTypes(RemotableTypeRegistry &types)
{
    types.registerXSClass<Observado>(kNsA, "Observado", "Observado");
    types.registerXSClass<Tudo>(kNsA, "Tudo", "Tudo");
    types.registerExternalPropName<Tudo>("Enums", R"([ArrayItemName="TipoConta"])");
    types.registerExternalPropName<Tudo>("Filhos", R"([ArrayItemName="Observado"])");
    types.registerExternalPropName<Tudo>("Inteiros", R"([ArrayItemName="int"])");
    types.registerExternalPropName<Tudo>("Textos", R"([ArrayItemName="string"])");
    types.registerXSClass<TudoElement>(kNsA, "TudoElement", "Tudo");
    types.registerXSClass<Simples>(kNsA, "Simples", "Simples");
    types.registerXSClass<No>(kNsA, "No", "No");
    types.registerXSClass<Dono>(kNsA, "Dono", "Dono");
    types.registerExternalPropName<Dono>("Itens", R"([ArrayItemName="Observado"])");
    types.registerXSClass<Campo>(kNsA, "Campo", "Campo");
    types.registerXSClass<Lista>(kNsA, "Lista", "Lista");
    types.registerExternalPropName<Lista>("fields", R"([ArrayItemName="fields"])");
    types.registerXSClass<a::Pedido>(kNsA, "Pedido", "Pedido");
    types.registerXSClass<b::Pedido>(kNsB, "PedidoB", "Pedido");
    types.registerXSClass<NotaRpc>(kNsRpc, "NotaRpc", "NotaRpc");
    types.registerXSInfo<TipoConta>(kNsA, "TipoConta");
    types.registerXSInfo<std::vector<TipoConta>>(kNsA, "ArrayOfTipoConta");
    types.registerXSInfo<std::vector<std::unique_ptr<Observado>>>(kNsA, "ArrayOfObservado");
    types.registerXSInfo<std::vector<std::unique_ptr<Campo>>>(kNsA, "ArrayOfCampo");
    types.registerXSInfo<std::vector<std::unique_ptr<NotaRpc>>>(kNsRpc, "NotaRpcArray");
    types.registerXSInfo<std::vector<std::int32_t>>(kNsArr, "ArrayOfint");
    types.registerXSInfo<std::vector<std::string>>(kNsArr, "ArrayOfstring");
    types.registerXSInfo<StreamBody>("http://example.test/Message", "StreamBody");
}

void registerCargas(InvokableRegistry &interfaces)
{
    interfaces.registerInterface("ICargas", "http://tempuri.test/", "utf-8");
    interfaces.registerDefaultSoapAction("ICargas", "http://tempuri.test/ICargas/%operationName%");
    interfaces.registerInvokeOptions("ICargas", ioDocument);
    interfaces.registerMethodInfo("ICargas",
                                  "BuscarNota",
                                  "",
                                  R"([ReturnName="BuscarNotaResult"])",
                                  IS_OPTN | IS_NLBL);
}

std::string notaLiteral(const std::string &nome)
{
    return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
           R"(<BuscarNotaResponse xmlns="http://tempuri.test/"><BuscarNotaResult )"
           R"(xmlns:a="http://example.test/2004/07/Dominio.A"><a:Nome>)"
           + nome + "</a:Nome></BuscarNotaResult></BuscarNotaResponse></s:Body></s:Envelope>";
}

} // namespace erp::soap::test
