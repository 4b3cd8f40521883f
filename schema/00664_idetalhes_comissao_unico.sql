EXECUTE BLOCK AS
BEGIN
  /* A database that already pays a document twice keeps its rows and gets
     no index: the operator settles the duplicates (README, finance notes)
     and creates the index by hand. */
  IF (NOT EXISTS (SELECT 1 FROM TDETALHES_COMISSAO D
                   GROUP BY D.NORIGEM_DOCUMENTO, D.NCHAVE_DOCUMENTO, D.NCHFUNCIONARIO, D.NTIPOCOMISSAO
                  HAVING COUNT(*) > 1)) THEN
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX IDETALHES_COMISSAO_UNICO ON TDETALHES_COMISSAO '
                   || '(NORIGEM_DOCUMENTO, NCHAVE_DOCUMENTO, NCHFUNCIONARIO, NTIPOCOMISSAO)';
END
