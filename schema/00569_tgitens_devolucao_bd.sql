CREATE OR ALTER TRIGGER TGITENS_DEVOLUCAO_BD FOR TITENS_DEVOLUCAO ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  /* The goods of a finished return are back in stock and its credit counts
     from its lines: no way of deleting rows may take a line away. */
  IF (EXISTS(SELECT 1 FROM TDEVOLUCOES D
              WHERE D.CHAVE = OLD.NCHDEVOLUCAO AND COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 1)) THEN
    EXCEPTION E_DOCUMENTO_FINALIZADO
      'A devolução Nº ' || OLD.NCHDEVOLUCAO || ' já foi finalizada e não pode ser alterada.';
END
