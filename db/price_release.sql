-- Price releases: a sale price released below the price table for one company, customer, agent,
-- table, condition and product from a day on, the approval bands of the users who release them,
-- the table price a release compares with, and the price-list routines that apply releases to an
-- order's items. Conventions: see common.sql.
--
-- Applied after the order files, whose tables it extends column by column.

------------------------------------------------------------------------------------------------------
-- Price tables: the columns the table price of a release reads
------------------------------------------------------------------------------------------------------

alter table nuvra_ven.tabela_preco
    add column if not exists cancelado  numeric(1) default 0;

-- A product's line on a table: its discount (applied only where the table varies by quantity and
-- the line allows it), its cost, whether the sale is released, and six quantity bands, each with
-- the amount added to the discounted price (VLR_DESCONTO_FAIXA for band 1).
alter table nuvra_ven.item_preco
    add column if not exists desconto             numeric(7,4),
    add column if not exists permite_desconto     numeric(1) default 0,
    add column if not exists preco_custo          numeric(15,4),
    add column if not exists venda_liberada       numeric(1),
    add column if not exists faixa1               numeric(15,4),
    add column if not exists faixa2               numeric(15,4),
    add column if not exists faixa3               numeric(15,4),
    add column if not exists faixa4               numeric(15,4),
    add column if not exists faixa5               numeric(15,4),
    add column if not exists faixa6               numeric(15,4),
    add column if not exists vlr_desconto_faixa   numeric(15,4),
    add column if not exists vlr_desconto_faixa2  numeric(15,4),
    add column if not exists vlr_desconto_faixa3  numeric(15,4),
    add column if not exists vlr_desconto_faixa4  numeric(15,4),
    add column if not exists vlr_desconto_faixa5  numeric(15,4),
    add column if not exists vlr_desconto_faixa6  numeric(15,4);

-- A condition of a table priced by condition: its surcharge and discount limit (percentages of
-- the price) and the decimals they are rounded to.
alter table nuvra_ven.tabela_preco_condicao
    add column if not exists acrescimo        numeric(7,4) default 0,
    add column if not exists precisao         numeric(2) default 2,
    add column if not exists limite_desconto  numeric(7,4) default 0;

-- One row per table and product: the product's line the price-list line reads (the first by key),
-- with the table's quantity variation.
create or replace view nuvra_ven.v_tabela_preco_variacao as
select t.sequencial_tabela_preco, ip.sequencial_produto, ip.preco, ip.desconto, ip.permite_desconto,
       ip.preco_custo, ip.venda_liberada, t.variacao_unidade_vendida, ip.faixa1, ip.faixa2, ip.faixa3,
       ip.faixa4, ip.faixa5, ip.faixa6, ip.vlr_desconto_faixa, ip.vlr_desconto_faixa2,
       ip.vlr_desconto_faixa3, ip.vlr_desconto_faixa4, ip.vlr_desconto_faixa5, ip.vlr_desconto_faixa6
  from nuvra_ven.tabela_preco t
  join lateral (select distinct on (i.sequencial_produto) i.*
                  from nuvra_ven.item_preco i
                 where i.sequencial_tabela_preco = t.sequencial_tabela_preco
                 order by i.sequencial_produto, i.sequencial_item_preco) ip on true;

------------------------------------------------------------------------------------------------------
-- Releases and approval bands
------------------------------------------------------------------------------------------------------

-- CODIGO_CLIENTE and CODIGO_REPRESENTANTE are the customer's and agent's codes (not their
-- entities'). DATA_VENCIMENTO is the first day of the release, DATA_VENCIMENTO_FINAL its last
-- (null: that day only). SEQUENCIAL_ITEM_PEDIDO binds a release to one order item. USUARIO is who
-- released it; LIBERADO_PRECO_FORA_ALCADA 1 when it lies outside that user's bands.
create sequence if not exists nuvra_ven.sq_liberacao_preco start with 1000000000;
create table if not exists nuvra_ven.liberacao_preco (
    id_liberacao_preco             numeric primary key default nextval('nuvra_ven.sq_liberacao_preco'),
    codigo_cliente                 numeric,
    codigo_empresa                 numeric not null,
    codigo_representante           numeric,
    sequencial_tabela_preco        numeric,
    sequencial_condicao_pagamento  numeric,
    sequencial_produto             numeric,
    preco_anterior                 numeric(15,4),
    preco_liberado                 numeric(15,4),
    data_vencimento                timestamp(0),
    data_vencimento_final          timestamp(0),
    comissao                       numeric(7,4),
    altera_comissao                numeric(1) default 0,
    preco_custo_anterior           numeric(15,4),
    preco_custo_liberado           numeric(15,4),
    altera_preco_custo             numeric(1) default 0,
    venda_liberada                 numeric(1),
    liberado_preco_fora_alcada     numeric(1) default 0,
    peso_minimo_liberacao          numeric(15,4),
    rede                           numeric(1) default 0,
    sequencial_item_pedido         numeric,
    usuario                        varchar(30)
);
create index if not exists ix_liberacao_preco_empresa
    on nuvra_ven.liberacao_preco (codigo_empresa, data_vencimento desc, id_liberacao_preco desc);
create index if not exists ix_liberacao_preco_chave
    on nuvra_ven.liberacao_preco (codigo_empresa, codigo_cliente, codigo_representante,
                                  sequencial_tabela_preco, sequencial_produto);
create index if not exists ix_liberacao_preco_item on nuvra_ven.liberacao_preco (sequencial_item_pedido);

-- A release bound to an order item is stored once per key, day, quantity and item: two users who
-- opened the same item's new release take turns on the key, and the later one is refused.
create or replace function nuvra_ven.liberacao_preco_item_unico() returns trigger
    language plpgsql
as $$
begin
    if new.sequencial_item_pedido is null then
        return new;
    end if;
    perform pg_advisory_xact_lock(hashtext('nuvra_ven.liberacao_preco'),
                                  hashtext(concat_ws('|', new.codigo_empresa, new.codigo_cliente,
                                                     new.codigo_representante,
                                                     new.sequencial_tabela_preco,
                                                     new.sequencial_produto)));
    if exists (select 1 from nuvra_ven.liberacao_preco l
                where l.codigo_empresa = new.codigo_empresa
                  and l.codigo_cliente is not distinct from new.codigo_cliente
                  and l.codigo_representante is not distinct from new.codigo_representante
                  and l.sequencial_tabela_preco is not distinct from new.sequencial_tabela_preco
                  and l.sequencial_produto is not distinct from new.sequencial_produto
                  and l.data_vencimento::date is not distinct from new.data_vencimento::date
                  and coalesce(l.peso_minimo_liberacao, 0) = coalesce(new.peso_minimo_liberacao, 0)
                  and l.sequencial_item_pedido = new.sequencial_item_pedido
                  and l.id_liberacao_preco <> new.id_liberacao_preco) then
        raise exception 'Esta liberação de preço foi gravada por outro usuário enquanto estava aberta. Feche a janela e abra-a novamente.';
    end if;
    return new;
end
$$;
drop trigger if exists tg_liberacao_preco_item_unico on nuvra_ven.liberacao_preco;
create trigger tg_liberacao_preco_item_unico before insert on nuvra_ven.liberacao_preco
    for each row execute function nuvra_ven.liberacao_preco_item_unico();

-- The modify of a release counts the rows it changed: none means another user saved the release
-- since it was read.
create or replace function nuvra_ven.liberacao_preco_alterada(p_linhas bigint) returns numeric
    language plpgsql
as $$
begin
    if coalesce(p_linhas, 0) = 0 then
        raise exception 'Esta liberação de preço foi gravada por outro usuário enquanto estava aberta. Feche a janela e abra-a novamente.';
    end if;
    return p_linhas;
end
$$;

-- TIPO_FAIXA 'V': the band bounds the discount as an amount; any other: as a percentage of the
-- table price. Both bounds inclusive.
create sequence if not exists nuvra_ven.sq_faixa_liberacao_preco start with 1000000000;
create table if not exists nuvra_ven.faixa_liberacao_preco (
    id_faixa_liberacao_preco  numeric primary key default nextval('nuvra_ven.sq_faixa_liberacao_preco'),
    percentual_minimo         numeric(15,4) not null,
    percentual_maximo         numeric(15,4) not null,
    tipo_faixa                char(1) not null default 'P'
);

create sequence if not exists nuvra_ven.sq_faixa_liberacao_preco_user start with 1000000000;
create table if not exists nuvra_ven.faixa_liberacao_preco_user (
    id_faixa_liberacao_preco_user  numeric primary key
        default nextval('nuvra_ven.sq_faixa_liberacao_preco_user'),
    id_faixa_liberacao_preco       numeric not null references nuvra_ven.faixa_liberacao_preco,
    usuario                        varchar(30) not null
);
create index if not exists ix_faixa_liberacao_preco_user
    on nuvra_ven.faixa_liberacao_preco_user (usuario);

-- 1: the user may release outside his bands.
alter table nuvra_rh.funcionario
    add column if not exists permite_prec_fora_fx_liberacao  numeric(1) default 0;

------------------------------------------------------------------------------------------------------
-- The table price of a release, and the price-list routines that apply releases
------------------------------------------------------------------------------------------------------

-- The price of a product on a table for a condition and a quantity, as the release window works
-- it out: the quantity band's price on a table varying by quantity (the line's discount with it),
-- the plain price otherwise, then the condition's surcharge and discount limit. No row when the
-- table does not price the product.
create or replace function nuvra_ven.preco_tabela_liberacao(p_sequencial_tabela_preco numeric,
                                                            p_sequencial_produto numeric,
                                                            p_sequencial_condicao_pagamento numeric,
                                                            p_unidade numeric)
    returns table (preco numeric, preco_custo numeric, venda_liberada numeric)
    language sql stable
as $$
    select y.preco + case when y.acrescimo = 0 then 0 else round(y.preco * y.acrescimo / 100, y.precisao::int) end
                   - case when y.limite_desconto = 0 then 0
                          else round(y.preco * y.limite_desconto / 100, y.precisao::int) end,
           y.preco_custo, y.venda_liberada
      from (select case when coalesce(x.variacao_unidade_vendida, 0) = 1 then
                        case when p_unidade <= x.faixa1 or x.faixa2 is null then x.base + coalesce(x.vlr_desconto_faixa, 0)
                             when p_unidade <= x.faixa2 or x.faixa3 is null then x.base + coalesce(x.vlr_desconto_faixa2, 0)
                             when p_unidade <= x.faixa3 or x.faixa4 is null then x.base + coalesce(x.vlr_desconto_faixa3, 0)
                             when p_unidade <= x.faixa4 or x.faixa5 is null then x.base + coalesce(x.vlr_desconto_faixa4, 0)
                             when p_unidade <= x.faixa5 or x.faixa6 is null then x.base + coalesce(x.vlr_desconto_faixa5, 0)
                             else x.base + coalesce(x.vlr_desconto_faixa6, 0) end
                   else x.sem_desconto end as preco,
                   x.preco_custo, x.venda_liberada, x.acrescimo, x.precisao, x.limite_desconto
              from (select case when v.permite_desconto = 1
                                then v.preco - v.preco * coalesce(v.desconto, 0) / 100 else v.preco end as base,
                           coalesce(v.preco, 0) as sem_desconto, coalesce(v.preco_custo, 0) as preco_custo,
                           v.venda_liberada, v.variacao_unidade_vendida, v.faixa1, v.faixa2, v.faixa3,
                           v.faixa4, v.faixa5, v.faixa6, v.vlr_desconto_faixa, v.vlr_desconto_faixa2,
                           v.vlr_desconto_faixa3, v.vlr_desconto_faixa4, v.vlr_desconto_faixa5,
                           v.vlr_desconto_faixa6, coalesce(c.acrescimo, 0) as acrescimo,
                           coalesce(c.precisao, 0) as precisao,
                           coalesce(c.limite_desconto, 0) as limite_desconto
                      from nuvra_ven.v_tabela_preco_variacao v
                      left join nuvra_ven.tabela_preco_condicao c
                        on c.sequencial_tabela_preco = v.sequencial_tabela_preco
                       and c.sequencial_condicao_pagamento = p_sequencial_condicao_pagamento
                     where v.sequencial_tabela_preco = p_sequencial_tabela_preco
                       and v.sequencial_produto = p_sequencial_produto) x) y
$$;

-- The release that applies to an order item: of the order's company, customer, agent, table and
-- product, for the order's condition or none, valid on the order's day, bound to this item or to
-- none (bound first, then the latest day, then the highest key).
create or replace function nuvra_ven.liberacao_preco_vigente(
    p_codigo_empresa numeric, p_codigo_cliente numeric, p_codigo_representante numeric,
    p_seq_tabela_preco numeric, p_seq_produto numeric, p_seq_condicao_pagamento numeric,
    p_data timestamp, p_sequencial_item_pedido numeric)
    returns setof nuvra_ven.liberacao_preco
    language sql stable
as $$
    select l.* from nuvra_ven.liberacao_preco l
     where l.codigo_empresa = p_codigo_empresa
       and l.codigo_cliente = p_codigo_cliente
       and l.codigo_representante = p_codigo_representante
       and l.sequencial_tabela_preco = p_seq_tabela_preco
       and l.sequencial_produto = p_seq_produto
       and (l.sequencial_condicao_pagamento is null
            or l.sequencial_condicao_pagamento = p_seq_condicao_pagamento)
       and p_data::date between l.data_vencimento::date
                            and coalesce(l.data_vencimento_final, l.data_vencimento)::date
       and (l.sequencial_item_pedido is null or l.sequencial_item_pedido = p_sequencial_item_pedido)
     order by l.sequencial_item_pedido nulls last, l.data_vencimento desc, l.id_liberacao_preco desc
     limit 1
$$;

-- The price-list line of one product in an order's context: the product's line on the table (its
-- table price as a release works it out), its FIFO campaign price, whether the table sells it at
-- all, and the release that applies to the item.
create or replace function nuvra_ven.pkg_tabela_preco__ppl_tabela_preco(
    p_seq_tabela_preco numeric, p_seq_produto numeric, p_codigo_empresa numeric,
    p_codigo_cliente numeric, p_seq_condicao_pagamento numeric, p_data timestamp,
    p_sequencial_linha numeric, p_sequencial_regiao_venda numeric, p_codigo_representante numeric,
    p_seq_especie_cobranca numeric, p_id_secao_comercial numeric, p_peso numeric,
    p_quantidade_prevista numeric, p_sequencial_item_pedido numeric, p_id_campanha_fifo numeric)
    returns table (sequencial_tabela_preco numeric, sequencial_produto numeric, preco numeric,
                   preco_minimo numeric, preco_maximo numeric, preco_custo numeric,
                   comissao numeric, acrescimo_financeiro numeric, peso_minimo_expedicao numeric,
                   desativar_contrato numeric, id_campanha_fifo numeric, venda_liberada numeric,
                   preco_tabela numeric, preco_liberado numeric, preco_promocao numeric,
                   preco_acordo numeric, preco_fifo numeric, preco_minimo_tabela numeric,
                   peso_minimo_negociado numeric, tabela_preco_base numeric,
                   sequencial_produto_base numeric, numero_tabela_base numeric, preco_base numeric)
    language sql stable
as $$
    select p_seq_tabela_preco, p_seq_produto, coalesce(tp.preco, ip.preco, 0),
           case when lib.id_liberacao_preco is null then coalesce(ip.preco_minimo, 0)
                else least(coalesce(ip.preco_minimo, lib.preco_liberado), lib.preco_liberado) end,
           coalesce(ip.preco_maximo, 0), 0::numeric,
           coalesce(ip.comissao, 0), 0::numeric, coalesce(pr.peso_minimo_expedicao, 0),
           0::numeric, p_id_campanha_fifo,
           case when lib.venda_liberada = 1 then 1
                when ip.sequencial_item_preco is null then 0
                when coalesce(ip.venda_liberada, 1) = 0 then 0 else 1 end::numeric,
           coalesce(tp.preco, ip.preco, 0),
           coalesce(lib.preco_liberado, ip.preco_liberado, 0), coalesce(ip.preco_promocao, 0),
           coalesce(ip.preco_acordo, 0),
           coalesce((select max(ci.preco_fifo)
                       from nuvra_ven.campanha_fifo_item ci
                      where ci.id_campanha_fifo = p_id_campanha_fifo
                        and ci.sequencial_produto = p_seq_produto), 0),
           coalesce(ip.preco_minimo, ip.preco, 0), coalesce(lib.peso_minimo_liberacao, 0),
           0::numeric, null::numeric, null::numeric, 0::numeric
      from nuvra_ven.produto pr
      left join lateral (select * from nuvra_ven.item_preco i
                          where i.sequencial_tabela_preco = p_seq_tabela_preco
                            and i.sequencial_produto = pr.sequencial_produto
                          order by i.sequencial_item_preco limit 1) ip on true
      left join lateral nuvra_ven.preco_tabela_liberacao(p_seq_tabela_preco, pr.sequencial_produto,
                                                         p_seq_condicao_pagamento,
                                                         coalesce(p_quantidade_prevista, 0)) tp on true
      left join lateral nuvra_ven.liberacao_preco_vigente(p_codigo_empresa, p_codigo_cliente,
                                                          p_codigo_representante, p_seq_tabela_preco,
                                                          pr.sequencial_produto,
                                                          p_seq_condicao_pagamento, p_data,
                                                          p_sequencial_item_pedido) lib on true
     where pr.sequencial_produto = p_seq_produto
$$;

-- Items of the order sold below their table price that no release has cleared yet: neither the
-- price-release log nor a release that applies to the item at or below its unit price.
create or replace function nuvra_ven.pkg_item_pedido__aguardando_liberacao_preco(
    p_sequencial_pedido numeric, p_sequencial_tabela_preco numeric, p_codigo_empresa numeric,
    p_codigo_cliente numeric, p_sequencial_condicao_pagamento numeric, p_data_emissao timestamp,
    p_sequencial_regiao_venda numeric, p_codigo_representante numeric, p_id_especie_cobranca numeric,
    p_id_secao_comercial numeric, p_quantidade_prevista numeric)
    returns numeric
    language sql stable
as $$
    select count(*)::numeric
      from nuvra_ven.item_pedido it
     where it.sequencial_pedido = p_sequencial_pedido
       and it.valor_unitario < it.valor_unitario_tabela
       and not exists (select 1 from nuvra_ven.log_liberacao_preco l
                        where l.sequencial_item_pedido = it.sequencial_item_pedido
                          and l.liberacao = 1)
       and not exists (select 1
                         from nuvra_ven.liberacao_preco_vigente(
                                  p_codigo_empresa, p_codigo_cliente, p_codigo_representante,
                                  p_sequencial_tabela_preco,
                                  it.sequencial_produto, p_sequencial_condicao_pagamento,
                                  p_data_emissao, it.sequencial_item_pedido) l
                        where l.preco_liberado <= it.valor_unitario)
$$;

------------------------------------------------------------------------------------------------------
-- Demo data: the demo users' bands and a year of releases of company 1. The generator calls
-- completa_liberacoes after the orders; gera_liberacoes(n, seed) alone makes n releases (the
-- benchmark's). Demo keys stay below nuvra_demo.limite_chave().
------------------------------------------------------------------------------------------------------

create or replace function nuvra_demo.gera_liberacoes(p_quantidade integer, seed integer) returns void
    language plpgsql
    set search_path = nuvra_demo, pg_catalog, pg_temp
as $$
declare
    v_clientes numeric[];
    v_agentes numeric[];
    v_produtos numeric[];
begin
    delete from nuvra_ven.liberacao_preco where id_liberacao_preco < limite_chave();
    select array_agg(codigo_cliente order by codigo_cliente) into v_clientes
      from nuvra_fin.cliente where codigo_cliente < limite_chave();
    select array_agg(codigo_representante order by codigo_representante) into v_agentes
      from nuvra_fin.representante where codigo_representante < limite_chave();
    select array_agg(sequencial_produto order by sequencial_produto) into v_produtos
      from nuvra_ven.produto where sequencial_produto < limite_chave();
    if v_clientes is null or v_agentes is null or v_produtos is null or p_quantidade <= 0 then
        return;
    end if;
    insert into nuvra_ven.liberacao_preco
        (id_liberacao_preco, codigo_cliente, codigo_empresa, codigo_representante,
         sequencial_tabela_preco, sequencial_produto, preco_anterior, preco_liberado,
         data_vencimento, comissao, altera_comissao, preco_custo_anterior, preco_custo_liberado,
         altera_preco_custo, venda_liberada, liberado_preco_fora_alcada, peso_minimo_liberacao,
         rede, usuario)
    select g, v_clientes[1 + floor(rnd(seed, 301, g) * array_length(v_clientes, 1))::int], 1,
           v_agentes[1 + floor(rnd(seed, 302, g) * array_length(v_agentes, 1))::int], 1,
           v_produtos[1 + floor(rnd(seed, 303, g) * array_length(v_produtos, 1))::int],
           p.anterior, round(p.anterior * (0.9 + 0.1 * rnd(seed, 305, g))::numeric, 2),
           timestamp '2026-11-30' - make_interval(days => floor(rnd(seed, 306, g) * 365)::int),
           0, 0, round(p.anterior * 0.6, 2), 0, 0, 0,
           case when rnd(seed, 307, g) < 0.05 then 1 else 0 end, 0, 0,
           case when rnd(seed, 308, g) < 0.7 then 'VENDAS' else 'GERENTE' end
      from generate_series(1, p_quantidade) g
     cross join lateral (select round((10 + 40 * rnd(seed, 304, g))::numeric, 2) as anterior) p;
end
$$;

create or replace function nuvra_demo.completa_liberacoes(seed integer) returns void
    language plpgsql
    set search_path = nuvra_demo, pg_catalog, pg_temp
as $$
begin
    delete from nuvra_ven.faixa_liberacao_preco_user where id_faixa_liberacao_preco_user < limite_chave();
    delete from nuvra_ven.faixa_liberacao_preco where id_faixa_liberacao_preco < limite_chave();
    -- VENDAS releases up to 5 % below the table, GERENTE up to 10 % and outside his band as well.
    insert into nuvra_ven.faixa_liberacao_preco (id_faixa_liberacao_preco, percentual_minimo,
                                                 percentual_maximo, tipo_faixa)
    values (1, 0, 5, 'P'), (2, 0, 10, 'P');
    insert into nuvra_ven.faixa_liberacao_preco_user (id_faixa_liberacao_preco_user,
                                                      id_faixa_liberacao_preco, usuario)
    values (1, 1, 'VENDAS'), (2, 2, 'GERENTE');
    update nuvra_rh.funcionario
       set permite_liberar_preco_venda = case when username = 'GERENTE' then 1 else 0 end,
           permite_prec_fora_fx_liberacao = case when username = 'GERENTE' then 1 else 0 end
     where username in ('VENDAS', 'GERENTE');
    perform gera_liberacoes(300, seed);
end
$$;

------------------------------------------------------------------------------------------------------
-- The release spreadsheet by product: its default products and the company's quantity setting
------------------------------------------------------------------------------------------------------

-- The products the spreadsheet always lists, once each, for the whole database.
create sequence if not exists nuvra_ven.sq_liberacao_preco_produto start with 1000000000;
create table if not exists nuvra_ven.liberacao_preco_produto (
    id_liberacao_preco_produto  numeric primary key
        default nextval('nuvra_ven.sq_liberacao_preco_produto'),
    sequencial_produto          numeric not null unique
);

-- LIBERAR_PRECO_ACORDO_QTDE_NEG 1: the spreadsheet releases a price for a negotiated quantity.
alter table nuvra_ven.parametros
    add column if not exists liberar_preco_acordo_qtde_neg  numeric(1) default 0;

-- The table's minimum price of a product as the price-list line gives it, without releases (the
-- agent does not change it).
create or replace function nuvra_ven.pkg_tabela_preco__preco_minimo(
    p_seq_tabela_preco numeric, p_seq_produto numeric, p_codigo_empresa numeric,
    p_codigo_cliente numeric, p_seq_condicao_pagamento numeric, p_data timestamp,
    p_sequencial_linha numeric, p_sequencial_regiao_venda numeric,
    p_codigo_representante numeric default null)
    returns numeric
    language sql stable
as $$
    select coalesce((select coalesce(i.preco_minimo, i.preco, 0)
                       from nuvra_ven.item_preco i
                      where i.sequencial_tabela_preco = p_seq_tabela_preco
                        and i.sequencial_produto = p_seq_produto
                      order by i.sequencial_item_preco limit 1), 0)
$$;

-- The spreadsheet's save of one product of a header (company, agent, customer, table, condition
-- with none as 0, the period): the release of the period is updated, or a release is added; a
-- released price of 0 writes nothing. Saves of one header and product take turns, so two users
-- saving it at once leave one release. Written as the owner, who may rewrite the period and the
-- table price a release keeps; who saved it is the session's user.
create or replace function nuvra_ven.grava_liberacao_planilha(
    p_id_liberacao_preco numeric, p_codigo_cliente numeric, p_codigo_empresa numeric,
    p_codigo_representante numeric, p_sequencial_tabela_preco numeric,
    p_sequencial_condicao_pagamento numeric, p_sequencial_produto numeric, p_preco_anterior numeric,
    p_preco_liberado numeric, p_peso_minimo_liberacao numeric, p_data_vencimento timestamp,
    p_data_vencimento_final timestamp, p_comissao numeric, p_altera_comissao numeric, p_rede numeric,
    p_venda_liberada numeric, p_liberado_preco_fora_alcada numeric)
    returns numeric
    language plpgsql
    security definer
    set search_path = nuvra_ven, pg_catalog, pg_temp
as $$
declare
    v_linhas integer;
    v_peso numeric := case when p_rede = 1 then null else p_peso_minimo_liberacao end;
begin
    if coalesce(p_preco_liberado, 0) = 0 then
        return 0;
    end if;
    perform pg_advisory_xact_lock(hashtext('nuvra_ven.liberacao_preco planilha'),
                                  hashtext(concat_ws('|', p_codigo_empresa, p_codigo_representante,
                                                     p_codigo_cliente, p_sequencial_tabela_preco,
                                                     coalesce(p_sequencial_condicao_pagamento, 0),
                                                     p_sequencial_produto)));
    update liberacao_preco l
       set preco_anterior = p_preco_anterior, preco_liberado = p_preco_liberado,
           peso_minimo_liberacao = v_peso, data_vencimento = p_data_vencimento,
           data_vencimento_final = p_data_vencimento_final, comissao = p_comissao,
           altera_comissao = p_altera_comissao, rede = p_rede, venda_liberada = p_venda_liberada,
           liberado_preco_fora_alcada = p_liberado_preco_fora_alcada, usuario = session_user
     where l.codigo_empresa = p_codigo_empresa
       and l.codigo_representante = p_codigo_representante
       and l.codigo_cliente = p_codigo_cliente
       and l.sequencial_tabela_preco = p_sequencial_tabela_preco
       and coalesce(l.sequencial_condicao_pagamento, 0) = coalesce(p_sequencial_condicao_pagamento, 0)
       and l.sequencial_produto = p_sequencial_produto
       and p_data_vencimento::date between l.data_vencimento::date
                                       and coalesce(l.data_vencimento_final, l.data_vencimento)::date
       and p_data_vencimento_final::date between l.data_vencimento::date
                                             and coalesce(l.data_vencimento_final, l.data_vencimento)::date;
    get diagnostics v_linhas = row_count;
    if v_linhas = 0 then
        insert into liberacao_preco
            (id_liberacao_preco, codigo_cliente, codigo_empresa, codigo_representante,
             sequencial_tabela_preco, sequencial_condicao_pagamento, sequencial_produto,
             preco_anterior, preco_liberado, peso_minimo_liberacao, data_vencimento,
             data_vencimento_final, comissao, altera_comissao, rede, venda_liberada,
             liberado_preco_fora_alcada, usuario)
        values (p_id_liberacao_preco, p_codigo_cliente, p_codigo_empresa, p_codigo_representante,
                p_sequencial_tabela_preco, nullif(p_sequencial_condicao_pagamento, 0),
                p_sequencial_produto, p_preco_anterior, p_preco_liberado, v_peso, p_data_vencimento,
                p_data_vencimento_final, p_comissao, p_altera_comissao, p_rede, p_venda_liberada,
                p_liberado_preco_fora_alcada, session_user);
        v_linhas := 1;
    end if;
    return v_linhas;
end
$$;
