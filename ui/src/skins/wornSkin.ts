// Which library skin an account wears. The skin services know nothing of the library, so the page
// keeps its own note in local storage (`worn-skin:<account id>`): the library skin put on last and
// the address of the account's skin right after. The note holds only while the account still
// wears that address; a skin changed since, here or elsewhere, leaves no library skin marked.

interface WornNote {
  skin: string;
  url: string;
}

const key = (account: string) => `worn-skin:${account}`;

export function readWornNote(account: string): WornNote | null {
  try {
    const note = JSON.parse(localStorage.getItem(key(account)) ?? "null");
    return typeof note?.skin === "string" && typeof note?.url === "string" ? note : null;
  } catch {
    return null;
  }
}

/** Notes that `skin` went on the account, which then wears the skin at `url` (none: nothing to
 * note, the account's skin is not known). */
export function noteWorn(account: string, skin: string, url: string | null | undefined): WornNote | null {
  if (!url) return forgetWorn(account);
  const note = { skin, url };
  localStorage.setItem(key(account), JSON.stringify(note));
  return note;
}

export function forgetWorn(account: string): null {
  localStorage.removeItem(key(account));
  return null;
}

/** The library skin the account wears, given the address of the skin it wears now. */
export function wornSkin(note: WornNote | null, accountSkin: string | null): string | null {
  return note && accountSkin && note.url === accountSkin ? note.skin : null;
}
