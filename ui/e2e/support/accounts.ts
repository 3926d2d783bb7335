// Accounts made straight through the service's API, for tests whose subject is not
// registration itself.

export interface TestAccount {
  username: string;
  displayName: string;
  email: string;
  password: string;
}

let counter = 0;

export function newAccount(prefix = "user"): TestAccount {
  counter += 1;
  const username = `${prefix}${counter}${Date.now().toString(36)}`;
  return { username, displayName: `${prefix} ${counter}`, email: `${username}@example.test`, password: "correct horse battery" };
}

export async function registerThroughApi(origin: string, account: TestAccount): Promise<void> {
  const catalog = (await (await fetch(`${origin}/api/legal/catalog`)).json()) as {
    documents: { slug: string; version: string; requiredForRegistration: boolean }[];
  };
  const response = await fetch(`${origin}/api/auth/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      username: account.username,
      displayName: account.displayName,
      email: account.email,
      password: account.password,
      acceptedLegalDocuments: catalog.documents
        .filter((doc) => doc.requiredForRegistration)
        .map((doc) => ({ slug: doc.slug, version: doc.version })),
    }),
  });
  if (!response.ok) throw new Error(`registering ${account.username} failed: ${response.status} ${await response.text()}`);
}
