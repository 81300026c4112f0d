#include "server/translations.hpp"

#include <array>

namespace varnelo::server {

namespace {

struct Row {
  const char* key;
  std::array<const char*, 4> text;  // en, de_DE, fr_FR, es_ES
};

const std::array<const char*, 4> kLangs = {"en", "de_DE", "fr_FR", "es_ES"};

// Placeholders between double braces stay as they are in every language.
const Row kRows[] = {
    {"loadingbrPopup", {"Loading Battle Royale", "Battle Royale wird geladen", "Chargement du Battle Royale", "Cargando Battle Royale"}},
    {"connectingPopup", {"Connecting to Battle Royale!", "Verbindung zum Battle Royale wird hergestellt!", "Connexion au Battle Royale !", "¡Conectando con Battle Royale!"}},
    {"reconnectingPopup", {"Reconnecting to Battle Royale!", "Erneute Verbindung zum Battle Royale!", "Reconnexion au Battle Royale !", "¡Reconectando con Battle Royale!"}},
    {"joiningPopup", {"Joining lobby...", "Lobby wird betreten...", "Connexion au salon...", "Entrando en la sala..."}},
    {"loadinglobbyPopup", {"Loading lobbies...", "Lobbys werden geladen...", "Chargement des salons...", "Cargando salas..."}},
    {"loadingcategoriesPopup", {"Loading categories...", "Kategorien werden geladen...", "Chargement des catégories...", "Cargando categorías..."}},
    {"loadingToolRefresh", {"Refreshing tools...", "Werkzeuge werden erneuert...", "Renouvellement des outils...", "Renovando herramientas..."}},
    {"toolsTitle", {"Tools", "Werkzeuge", "Outils", "Herramientas"}},
    {"toolsCooldownHint", {"Used tools come back when their cooldown ends", "Benutzte Werkzeuge kehren nach ihrer Abklingzeit zurück", "Les outils utilisés reviennent après leur recharge", "Las herramientas usadas vuelven al acabar su espera"}},
    {"toolsRefreshAll", {"Refresh all", "Alle erneuern", "Tout renouveler", "Renovar todas"}},
    {"toolsRefreshTitle", {"Refresh tools?", "Werkzeuge erneuern?", "Renouveler les outils ?", "¿Renovar herramientas?"}},
    {"toolsRefreshMessage", {"Every cooling tool is ready again at once.", "Jedes abklingende Werkzeug ist sofort wieder bereit.", "Chaque outil en recharge est de nouveau prêt.", "Cada herramienta en espera vuelve a estar lista."}},
    {"toolsRefreshCancel", {"Cancel", "Abbrechen", "Annuler", "Cancelar"}},
    {"toolsRefreshConfirm", {"Refresh", "Erneuern", "Renouveler", "Renovar"}},
    {"rewardWinner", {"You won!", "Gewonnen!", "Victoire !", "¡Has ganado!"}},
    {"rewardGameOver", {"Game over", "Spiel vorbei", "Partie terminée", "Fin de la partida"}},
    {"rewardEliminated", {"Eliminated", "Ausgeschieden", "Éliminé", "Eliminado"}},
    {"rewardRank", {"Rank", "Platz", "Rang", "Puesto"}},
    {"rewardTimePlayed", {"Time", "Zeit", "Temps", "Tiempo"}},
    {"rewardPlayers", {"Players", "Spieler", "Joueurs", "Jugadores"}},
    {"rewardBestStreak", {"Best streak", "Beste Serie", "Meilleure série", "Mejor racha"}},
    {"rewardNextLobby", {"Next lobby in", "Nächste Lobby in", "Prochain salon dans", "Próxima sala en"}},
    {"rewardPlayAgain", {"Play again", "Nochmal spielen", "Rejouer", "Jugar otra vez"}},
    {"rewardBackToLobby", {"Lobby", "Lobby", "Salon", "Sala"}},
    {"changingLanguage", {"Changing language...", "Sprache wird geändert...", "Changement de langue...", "Cambiando idioma..."}},
    {"fetchingLeaderboard", {"Fetching leaderboard...", "Bestenliste wird geladen...", "Chargement du classement...", "Cargando clasificación..."}},
    {"leavingGame", {"Leaving game...", "Spiel wird verlassen...", "Sortie de la partie...", "Saliendo de la partida..."}},
    {"joinfansText", {"{{playerCount}} players have joined", "{{playerCount}} Spieler sind dabei", "{{playerCount}} joueurs ont rejoint", "{{playerCount}} jugadores se han unido"}},
    {"xfanscompetingInlobby", {"{{playerCount}} players competing in this lobby", "{{playerCount}} Spieler treten in dieser Lobby an", "{{playerCount}} joueurs en lice dans ce salon", "{{playerCount}} jugadores compiten en esta sala"}},
    {"competing", {"competing", "treten an", "en lice", "compitiendo"}},
    {"prizeValue", {"${{prizeAmount}}", "{{prizeAmount}} $", "{{prizeAmount}} $", "{{prizeAmount}} $"}},
    {"game", {"Game", "Spiel", "Partie", "Partida"}},
    {"minAgo", {"{{minuteCount}} min ago", "vor {{minuteCount}} Min.", "il y a {{minuteCount}} min", "hace {{minuteCount}} min"}},
    {"noRecords", {"No records yet", "Noch keine Einträge", "Aucun résultat pour l'instant", "Aún no hay registros"}},
    {"showingTypeLeaderboard", {"Showing {{leaderboardType}} leaderboard", "Bestenliste: {{leaderboardType}}", "Classement : {{leaderboardType}}", "Clasificación: {{leaderboardType}}"}},
    {"streak", {"Streak", "Serie", "Série", "Racha"}},
    {"rounds", {"Rounds", "Runden", "Manches", "Rondas"}},
    {"score", {"Score", "Punkte", "Score", "Puntuación"}},
    {"amount", {"Amount", "Betrag", "Montant", "Importe"}},
    {"allTime", {"All time", "Gesamt", "Depuis toujours", "Histórico"}},
    {"january", {"January", "Januar", "Janvier", "Enero"}},
    {"february", {"February", "Februar", "Février", "Febrero"}},
    {"march", {"March", "März", "Mars", "Marzo"}},
    {"april", {"April", "April", "Avril", "Abril"}},
    {"may", {"May", "Mai", "Mai", "Mayo"}},
    {"june", {"June", "Juni", "Juin", "Junio"}},
    {"july", {"July", "Juli", "Juillet", "Julio"}},
    {"august", {"August", "August", "Août", "Agosto"}},
    {"september", {"September", "September", "Septembre", "Septiembre"}},
    {"october", {"October", "Oktober", "Octobre", "Octubre"}},
    {"november", {"November", "November", "Novembre", "Noviembre"}},
    {"december", {"December", "Dezember", "Décembre", "Diciembre"}},
    {"yes", {"Yes", "Ja", "Oui", "Sí"}},
    {"no", {"No", "Nein", "Non", "No"}},
    {"logOutTitle", {"Log out", "Abmelden", "Déconnexion", "Cerrar sesión"}},
    {"logOutMessage", {"Do you really want to log out?", "Möchtest du dich wirklich abmelden?", "Voulez-vous vraiment vous déconnecter ?", "¿Seguro que quieres cerrar sesión?"}},
    {"_deleteAccountTitle", {"Delete account", "Konto löschen", "Supprimer le compte", "Eliminar cuenta"}},
    {"_deleteAccountMessage", {"Your account and its data will be deleted. Continue?", "Dein Konto und seine Daten werden gelöscht. Fortfahren?", "Votre compte et ses données seront supprimés. Continuer ?", "Se eliminarán tu cuenta y sus datos. ¿Continuar?"}},
    {"changeAvatarTitle", {"Change avatar", "Avatar ändern", "Changer d'avatar", "Cambiar avatar"}},
    {"changeUserNameTitle", {"Change user name", "Benutzernamen ändern", "Changer de nom d'utilisateur", "Cambiar nombre de usuario"}},
    {"leaveGameMessage", {"You will leave the lobby. Continue?", "Du verlässt die Lobby. Fortfahren?", "Vous allez quitter le salon. Continuer ?", "Saldrás de la sala. ¿Continuar?"}},
    {"leaveLobbyTitle", {"Leave lobby", "Lobby verlassen", "Quitter le salon", "Salir de la sala"}},
    {"lobbyNextGame", {"NEXT GAME", "NÄCHSTES SPIEL", "PROCHAINE PARTIE", "PRÓXIMA PARTIDA"}},
    {"lobbyPrizes", {"PRIZES", "PREISE", "PRIX", "PREMIOS"}},
    {"lobbyPlayNow", {"PLAY NOW", "JETZT SPIELEN", "JOUER", "JUGAR AHORA"}},
    {"lobbyHint", {"Pick a topic and beat everyone", "Wähle ein Thema und schlag alle", "Choisissez un thème et battez tout le monde", "Elige un tema y gana a todos"}},
    {"lobbyPreviousGames", {"Previous games", "Letzte Spiele", "Parties précédentes", "Partidas anteriores"}},
    {"lobbySwipeBack", {"Swipe down to go back", "Nach unten wischen, um zurückzugehen", "Balayez vers le bas pour revenir", "Desliza hacia abajo para volver"}},
    {"chooseTopic", {"Choose a topic", "Wähle ein Thema", "Choisissez un thème", "Elige un tema"}},
    {"chooseTopicHint", {"Tap a topic, then confirm. Swipe up to see them all.", "Tippe auf ein Thema und bestätige. Nach oben wischen zeigt alle.", "Touchez un thème, puis confirmez. Balayez vers le haut pour tout voir.", "Toca un tema y confirma. Desliza hacia arriba para verlos todos."}},
    {"confirm", {"CONFIRM", "BESTÄTIGEN", "CONFIRMER", "CONFIRMAR"}},
    {"lobbyWaitTitle", {"Lobby", "Lobby", "Salon", "Sala"}},
    {"gameStartsIn", {"GAME STARTS IN", "SPIEL BEGINNT IN", "LA PARTIE COMMENCE DANS", "LA PARTIDA EMPIEZA EN"}},
    {"changeTopic", {"CHANGE TOPIC", "THEMA WECHSELN", "CHANGER DE THÈME", "CAMBIAR TEMA"}},
    {"leaveLobby", {"LEAVE LOBBY", "LOBBY VERLASSEN", "QUITTER LE SALON", "SALIR DE LA SALA"}},
    {"officialRules", {"Official rules", "Offizielle Regeln", "Règlement officiel", "Reglas oficiales"}},
    {"wallet", {"Wallet", "Wallet", "Portefeuille", "Monedero"}},
    {"navPlay", {"Play", "Spielen", "Jouer", "Jugar"}},
    {"navRanks", {"Ranks", "Ranglisten", "Classements", "Clasificaciones"}},
    {"navMenu", {"Menu", "Menü", "Menu", "Menú"}},
    {"pointsShort", {"pts", "Pkt", "pts", "pts"}},
    {"roundsShort", {"rnd", "Rd", "mch", "rnd"}},
    {"earlier", {"earlier", "früher", "plus tôt", "antes"}},
    {"makeMoneyTitle", {"Open the web app", "Web-App öffnen", "Ouvrir l'application web", "Abrir la aplicación web"}},
    {"makeMoneyMessage", {"You will leave the lobby to open the web app. Continue?", "Du verlässt die Lobby, um die Web-App zu öffnen. Fortfahren?", "Vous allez quitter le salon pour ouvrir l'application web. Continuer ?", "Saldrás de la sala para abrir la aplicación web. ¿Continuar?"}},
    {"tutorialAnimationRight", {"Swipe right", "Nach rechts wischen", "Balayez vers la droite", "Desliza a la derecha"}},
    {"tutorialAnimationTRUE", {"TRUE", "WAHR", "VRAI", "VERDADERO"}},
    {"tutorialAnimationLeft", {"Swipe left", "Nach links wischen", "Balayez vers la gauche", "Desliza a la izquierda"}},
    {"tutorialAnimationFALSE", {"FALSE", "FALSCH", "FAUX", "FALSO"}},
    {"tutorialAnimationUp", {"Swipe up", "Nach oben wischen", "Balayez vers le haut", "Desliza hacia arriba"}},
    {"tutorialAnimationPass", {"PASS", "PASSEN", "PASSER", "PASAR"}},
    {"tutorialAnimationDown", {"Swipe down", "Nach unten wischen", "Balayez vers le bas", "Desliza hacia abajo"}},
    {"tutorialAnimationFreeze", {"FREEZE", "EINFRIEREN", "GELER", "CONGELAR"}},
    {"tutorialAnimationDoubletap", {"Double tap", "Doppeltippen", "Touchez deux fois", "Toca dos veces"}},
    {"tutorialAnimationShow", {"SHOW", "ZEIGEN", "MONTRER", "MOSTRAR"}},
    {"rulesTop", {"Answer each statement TRUE or FALSE before the time runs out. Every wrong or missed answer costs a life.", "Beantworte jede Aussage vor Ablauf der Zeit mit WAHR oder FALSCH. Jede falsche oder verpasste Antwort kostet ein Leben.", "Répondez VRAI ou FAUX à chaque affirmation avant la fin du temps. Chaque réponse fausse ou manquée coûte une vie.", "Responde VERDADERO o FALSO a cada afirmación antes de que acabe el tiempo. Cada respuesta errónea o perdida cuesta una vida."}},
    {"rulesBottom", {"Players out of lives are eliminated. The last players standing share the prizes by rank.", "Wer keine Leben mehr hat, scheidet aus. Die letzten Spieler teilen sich die Preise nach Rang.", "Les joueurs sans vie sont éliminés. Les derniers en lice se partagent les prix selon leur rang.", "Quien se queda sin vidas queda eliminado. Los últimos jugadores se reparten los premios según su puesto."}},
};

}  // namespace

ojson language_list() {
  struct L { int id; const char *language, *code, *lokalise, *translated, *flag, *country; bool show; };
  static const L kList[] = {
      {22, "German", "de", "de_DE", "Deutsch", "DE", "Germany", true},
      {45, "Spanish", "es", "es_ES", "Español", "ES", "Spain", true},
      {19, "French", "fr", "fr_FR", "Français", "FR", "France", true},
      {16, "English", "en", "en", "English", "GB", "United Kingdom", true},
  };
  ojson list = ojson::array();
  for (const auto& l : kList) {
    ojson o;
    o["alpha2"] = l.flag;
    o["country"] = l.country;
    o["flagCode"] = l.flag;
    o["id"] = l.id;
    o["language"] = l.language;
    o["languageCode"] = l.code;
    o["lokaliseCode"] = l.lokalise;
    o["translatedLang"] = l.translated;
    o["show"] = l.show;
    list.push_back(o);
  }
  return list;
}

std::optional<ojson> translation_table(const std::string& lang) {
  for (std::size_t i = 0; i < kLangs.size(); ++i) {
    if (lang != kLangs[i]) continue;
    ojson t = ojson::object();
    for (const auto& row : kRows) t[row.key] = row.text[i];
    return t;
  }
  return std::nullopt;
}

ojson official_rules(const std::string& lang) {
  auto t = translation_table(lang);
  if (!t) t = translation_table("en");
  return ojson{{"top", (*t)["rulesTop"]}, {"bottom", (*t)["rulesBottom"]}};
}

std::size_t translation_key_count() { return std::size(kRows); }

}  // namespace varnelo::server
