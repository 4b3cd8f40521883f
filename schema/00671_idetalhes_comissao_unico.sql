EXECUTE BLOCK AS
BEGIN
  /* A document is paid once per employee and kind of commission. A database
     that already pays one twice keeps its rows: they are listed in
     TREPETIDOS_ATUALIZACAO for the operator to settle (the first 100
     closings of each and the count), and the index is created once they are
     (see the README). */
  IF (EXISTS (SELECT 1 FROM TDETALHES_COMISSAO D
               GROUP BY D.NORIGEM_DOCUMENTO, D.NCHAVE_DOCUMENTO, D.NCHFUNCIONARIO, D.NTIPOCOMISSAO
              HAVING COUNT(*) > 1)) THEN
    INSERT INTO TREPETIDOS_ATUALIZACAO (TINDICE, TVALOR, TCHAVES)
      SELECT 'IDETALHES_COMISSAO_UNICO', R.VALOR,
             CAST(LIST(R.FECHAMENTO, ', ') AS VARCHAR(2000))
               || IIF(MAX(R.TOTAL) > 100, ' e mais ' || (MAX(R.TOTAL) - 100) || ' (' || MAX(R.TOTAL) || ' no total)', '')
        FROM (SELECT D.NORIGEM_DOCUMENTO || ':' || D.NCHAVE_DOCUMENTO || ':' || COALESCE(D.NCHFUNCIONARIO, '') || ':' ||
                       COALESCE(D.NTIPOCOMISSAO, '') VALOR,
                     D.NCHFECHAMENTO_COMISSAO FECHAMENTO,
                     ROW_NUMBER() OVER (PARTITION BY D.NORIGEM_DOCUMENTO, D.NCHAVE_DOCUMENTO, D.NCHFUNCIONARIO,
                                        D.NTIPOCOMISSAO ORDER BY D.CHAVE) N,
                     COUNT(*) OVER (PARTITION BY D.NORIGEM_DOCUMENTO, D.NCHAVE_DOCUMENTO, D.NCHFUNCIONARIO,
                                    D.NTIPOCOMISSAO) TOTAL
                FROM TDETALHES_COMISSAO D) R
       WHERE R.TOTAL > 1 AND R.N <= 100
       GROUP BY R.VALOR;
  ELSE
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX IDETALHES_COMISSAO_UNICO ON TDETALHES_COMISSAO '
                   || '(NORIGEM_DOCUMENTO, NCHAVE_DOCUMENTO, NCHFUNCIONARIO, NTIPOCOMISSAO)';
END
