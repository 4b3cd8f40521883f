CREATE OR ALTER TRIGGER TGUSUARIOS_NOME FOR TUSUARIOS ACTIVE BEFORE INSERT OR UPDATE POSITION 10 AS
BEGIN
  /* The forms a name is compared by (TNOME_NORMAL, its confusable skeleton
     TNOME_ESQUELETO) take Unicode tables SQL does not have: only the
     server computes them, and it writes them with every name, beside the
     name they were computed from (TNOME_NORMAL_DE). A name written without
     them (a statement run beside the server) is refused, so that no user
     is found, or let in, by another name than its own. The server's
     re-fold at start (core/system_tables/nomes_usuarios_redobrados.h)
     marks its transaction and writes the forms and marks as it finds them. */
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'NOMES_USUARIOS_REDOBRADOS') = 'T') THEN
    EXIT;
  IF (NEW.TDESCRICAO IS NULL) THEN
  BEGIN
    NEW.TNOME_NORMAL = NULL;
    NEW.TNOME_ESQUELETO = NULL;
    NEW.TNOME_NORMAL_DE = NULL;
  END
  ELSE IF ((INSERTING
            OR OLD.TDESCRICAO IS NULL
            OR OCTET_LENGTH(NEW.TDESCRICAO) <> OCTET_LENGTH(OLD.TDESCRICAO)
            OR CAST(NEW.TDESCRICAO AS VARCHAR(80) CHARACTER SET OCTETS)
               <> CAST(OLD.TDESCRICAO AS VARCHAR(80) CHARACTER SET OCTETS))
           AND (NEW.TNOME_NORMAL IS NULL OR NEW.TNOME_ESQUELETO IS NULL OR NEW.TNOME_NORMAL_DE IS NULL
                OR OCTET_LENGTH(NEW.TNOME_NORMAL_DE) <> OCTET_LENGTH(NEW.TDESCRICAO)
                OR CAST(NEW.TNOME_NORMAL_DE AS VARCHAR(80) CHARACTER SET OCTETS)
                   <> CAST(NEW.TDESCRICAO AS VARCHAR(80) CHARACTER SET OCTETS))) THEN
    EXCEPTION E_USUARIO_NOME_SEM_FORMAS;
  /* An older repeat is left aside by the upgrade (or the start) alone, and
     only while it keeps the forms it was listed with: no write sets the
     mark, and new forms take it off. */
  IF (INSERTING) THEN
    NEW.NCHREPETIDO_ATUALIZACAO = NULL;
  ELSE IF (NEW.TNOME_NORMAL IS DISTINCT FROM OLD.TNOME_NORMAL
           OR NEW.TNOME_ESQUELETO IS DISTINCT FROM OLD.TNOME_ESQUELETO) THEN
    NEW.NCHREPETIDO_ATUALIZACAO = NULL;
  ELSE
    NEW.NCHREPETIDO_ATUALIZACAO = OLD.NCHREPETIDO_ATUALIZACAO;
END
