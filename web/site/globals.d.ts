// What the site form's script (main.js) uses of the browser that TypeScript's types lack, for
// the type check of the site form's script (tsconfig.json): Chromium's install offer and its launch
// queue, which hands an installed app the files it is opened with.

interface BeforeInstallPromptEvent extends Event {
  prompt(): Promise<void>;
  readonly userChoice: Promise<{outcome: 'accepted' | 'dismissed', platform: string}>;
}

interface LaunchParams {
  readonly targetURL?: string;
  readonly files: readonly FileSystemHandle[];
}

interface Window {
  readonly launchQueue?: {setConsumer(consumer: (params: LaunchParams) => unknown): void};
}
