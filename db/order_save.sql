-- The order header's save checks: the billing species a region allows and the category settings
-- the billing, dispatch, SUFRAMA and export checks read.

-- A region with rows here allows only their billing species; a region without any allows all.
create sequence if not exists nuvra_fin.sq_regiao_especie_cobranca start with 1000000000;
create table if not exists nuvra_fin.regiao_especie_cobranca (
    id_regiao_especie_cobranca  numeric primary key
        default nextval('nuvra_fin.sq_regiao_especie_cobranca'),
    sequencial_regiao_venda     numeric not null,
    id_especie_cobranca         numeric not null,
    unique (sequencial_regiao_venda, id_especie_cobranca)
);

-- RETORNO_BENEF_TERCEIRO 1: the category returns goods processed for another party, kept in that
-- party's warehouse; GERA_CONSISTENCIA_ENTRADA: how the category's shipped boxes are checked in,
-- which an order in dispatch may not change; VALIDA_SUFRAMA 1: the customer's SUFRAMA registration
-- must be in force; VENDA_EXPORTACAO_INDIRETA above 0: an indirect export, which names its port.
alter table nuvra_ven.categoria_pedido
    add column if not exists retorno_benef_terceiro     numeric(1) default 0,
    add column if not exists gera_consistencia_entrada  numeric(1) default 0,
    add column if not exists valida_suframa             numeric(1) default 0,
    add column if not exists venda_exportacao_indireta  numeric(1) default 0;
